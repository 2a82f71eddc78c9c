// The plot drawn on the page of intersect-plot: once the program has ended and left its
// plot file, the stream is drawn as an SVG document by intersect-plot-view's own reader and
// SVG writer (plot-view.js, in WebAssembly), shown beside the download of the stream, and
// offered as SVG and, through the browser's print dialogue, as PDF. page.js calls
// intersectPlotPreview.show(bytes, name) when the plot file is there.
'use strict';
window.intersectPlotPreview = (function () {
  // What a test reads: the SVG document drawn, or why none was.
  const state = { svg: null, error: null, shown: false };
  let viewer = null;

  function loadViewer() {
    if (!viewer) {
      viewer = new Promise((resolve, reject) => {
        const script = document.createElement('script');
        script.src = 'plot-view.js';
        script.onload = () => createPlotView().then(resolve, reject); // eslint-disable-line no-undef
        script.onerror = () => reject(new Error('plot-view.js could not be loaded'));
        document.body.appendChild(script);
      });
    }
    return viewer;
  }

  // The SVG document of the stream, or "error: " and the reason.
  function draw(module, bytes) {
    const at = module._malloc(Math.max(bytes.length, 1));
    module.HEAPU8.set(bytes, at);
    const text = module.UTF8ToString(module._plot_view_svg(at, bytes.length));
    module._free(at);
    return text;
  }

  // The browser's print of the SVG alone, on a page of the sheet's size: its "Save as PDF"
  // makes the PDF at true size.
  function print(svg) {
    const size = /width="([\d.]+)mm" height="([\d.]+)mm"/.exec(svg);
    const frame = document.createElement('iframe');
    frame.title = 'The plot, for printing';
    frame.style.cssText = 'position:fixed;right:0;bottom:0;width:0;height:0;border:0';
    frame.srcdoc = '<!DOCTYPE html><html><head><title>Plot</title><style>@page{size:' +
      (size ? size[1] + 'mm ' + size[2] + 'mm' : 'A4') + ';margin:0}html,body{margin:0}svg{display:block}' +
      '</style></head><body>' + svg.replace(/^<\?xml[^>]*>\s*/, '') + '</body></html>';
    frame.onload = () => {
      frame.contentWindow.print();
      setTimeout(() => frame.remove(), 60000);
    };
    document.body.appendChild(frame);
  }

  function fail(section, why) {
    state.error = why;
    document.getElementById('plot-preview-status').textContent = 'The plot cannot be drawn: ' + why;
    section.hidden = false;
  }

  async function show(bytes, name) {
    const section = document.getElementById('plot-preview');
    if (!section) return;
    let svg;
    try {
      svg = draw(await loadViewer(), bytes);
    } catch (e) {
      fail(section, String((e && e.message) || e));
      return;
    }
    if (svg.startsWith('error: ')) {
      fail(section, svg.slice('error: '.length));
      return;
    }
    state.svg = svg;
    const url = URL.createObjectURL(new Blob([svg], { type: 'image/svg+xml' }));
    document.getElementById('plot-preview-image').src = url;
    const link = document.getElementById('plot-preview-svg');
    link.href = url;
    link.download = (name.replace(/\.[^.]*$/, '') || name) + '.svg';
    document.getElementById('plot-preview-print').onclick = () => print(svg);
    document.getElementById('plot-preview-status').textContent =
      'The plot as a pen plotter draws it, on an A4 sheet at true size.';
    section.hidden = false;
    state.shown = true;
  }

  return { show, state };
})();
