// The plot drawn on the page of intersect-plot: once the program has ended and left its
// plot file, the stream is drawn as an SVG document by intersect-plot-view's own reader and
// SVG writer (plot-view.js, in WebAssembly), shown beside the download of the stream, and
// offered as SVG and, through the browser's print dialogue (the page's print style sheet
// prints the plot alone, at true size), as PDF. page.js calls
// intersectPlotPreview.show(bytes, name) when the plot file is there.
'use strict';
window.intersectPlotPreview = (function () {
  // What a test reads: the SVG document drawn, or why none was, and what the reader skipped.
  const state = { svg: null, error: null, shown: false, warnings: [] };
  let viewer = null;

  // A script of the page's folder, run as page.js runs its own (window.intersectLoadScript);
  // rejects with the reason when it cannot be loaded or does not run.
  async function loadScript(file, unread) {
    if (!(await window.intersectLoadScript(file, new Error(unread)))) {
      throw new Error(file + ' arrived damaged, or the server sent something else in its place');
    }
  }

  // The viewer's module. Over HTTP its WebAssembly is fetched; opened from a file (file://),
  // where the browser fetches nothing, it comes in base64 in plot-view.wasm.js.
  async function startViewer() {
    const fromFile = location.protocol === 'file:';
    const unread = (file) => file + (fromFile ? ' could not be read from the folder of this page'
      : ' could not be loaded from the server');
    const options = {};
    if (fromFile) {
      await Promise.all([loadScript('plot-view.js', unread('plot-view.js')),
        loadScript('plot-view.wasm.js', unread('plot-view.wasm.js'))]);
      const base64 = (window.intersectWasm || {})['plot-view'];
      if (typeof base64 !== 'string') throw new Error('plot-view.wasm.js does not hold the viewer');
      const binary = atob(base64);
      options.wasmBinary = new Uint8Array(binary.length);
      for (let i = 0; i < binary.length; ++i) options.wasmBinary[i] = binary.charCodeAt(i);
    } else {
      await loadScript('plot-view.js', unread('plot-view.js'));
    }
    if (typeof createPlotView !== 'function') { // eslint-disable-line no-undef
      throw new Error('plot-view.js is not the viewer (the server sent something else in its place)');
    }
    const failures = [];
    options.onAbort = (what) => failures.push(String(what));
    try {
      return await createPlotView(options); // eslint-disable-line no-undef
    } catch (e) {
      throw new Error('the viewer did not start (' + (failures[0] || (e && e.message) || e) + ')');
    }
  }

  function loadViewer() {
    if (!viewer) viewer = startViewer();
    return viewer;
  }

  // The SVG document of the stream, or "error: " and the reason; the reader's warnings
  // (what it skipped, a line each) into state.warnings.
  function draw(module, bytes) {
    const at = module._malloc(Math.max(bytes.length, 1));
    module.HEAPU8.set(bytes, at);
    const text = module.UTF8ToString(module._plot_view_svg(at, bytes.length));
    module._free(at);
    state.warnings = module.UTF8ToString(module._plot_view_warnings()).split('\n').filter((line) => line !== '');
    return text;
  }

  function fail(section, why) {
    state.error = why;
    document.getElementById('plot-preview-status').textContent = 'The plot cannot be drawn: ' + why + '.';
    // Only the reason is shown: no image, link or button that would do nothing.
    for (const id of ['plot-preview-image', 'plot-preview-actions']) document.getElementById(id).hidden = true;
    section.hidden = false;
  }

  async function show(bytes, name) {
    const section = document.getElementById('plot-preview');
    if (!section) return;
    let svg;
    try {
      svg = draw(await loadViewer(), bytes);
    } catch (e) {
      fail(section, String((e && e.message) || e).replace(/\.$/, ''));
      return;
    }
    if (svg.startsWith('error: ')) {
      fail(section, svg.slice('error: '.length).replace(/\.$/, ''));
      return;
    }
    state.svg = svg;
    const url = URL.createObjectURL(new Blob([svg], { type: 'image/svg+xml' }));
    const image = document.getElementById('plot-preview-image');
    image.src = url;
    // The sheet's size, for the print at true size (the print style sheet).
    const size = /width="([\d.]+)mm" height="([\d.]+)mm"/.exec(svg);
    if (size) {
      image.style.setProperty('--sheet-width', size[1] + 'mm');
      image.style.setProperty('--sheet-height', size[2] + 'mm');
    }
    const link = document.getElementById('plot-preview-svg');
    link.href = url;
    link.download = (name.replace(/\.[^.]*$/, '') || name) + '.svg';
    document.getElementById('plot-preview-print').onclick = () => window.print();
    document.getElementById('plot-preview-status').textContent = 'The plot as a pen plotter draws it, on a sheet of ' +
      (size ? Number(size[1]) + ' × ' + Number(size[2]) + ' mm' : 'paper') +
      ' shown here fitted to the window; the SVG and the print are at true size.' +
      (state.warnings.length ? ' Not drawn: ' + state.warnings.join('; ') + '.' : '');
    document.body.classList.add('has-plot');
    section.hidden = false;
    state.shown = true;
  }

  return { show, state };
})();
