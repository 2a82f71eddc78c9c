// The page of one program (data-program on this script: "intersect" or "intersect-plot"):
// loads its WebAssembly, shows its screen in the canvas, hands it the page's keys and the
// typed line, shows what it writes on standard output, and its exit status at the end.
// The program's side is platform/screen/canvas/canvas_screen.cpp; it calls Module.page.
'use strict';
(function () {
  const program = document.currentScript.dataset.program;
  const canvas = document.getElementById('screen');
  const context = canvas.getContext('2d', { alpha: false });
  const pictureText = document.getElementById('picture-text');
  const statusLine = document.getElementById('status');
  const progress = document.getElementById('progress');
  const consoleArea = document.getElementById('console');
  const lineForm = document.getElementById('line-form');
  const lineField = document.getElementById('line');
  const lineSend = document.getElementById('line-send');
  const download = document.getElementById('download');
  const downloadLink = document.getElementById('download-link');

  // Modifier bits as platform/screen/keymap.h has them.
  const MOD_SHIFT = 1, MOD_CTRL = 2, MOD_ALT = 4, MOD_CAPS_LOCK = 8, MOD_NUM_LOCK = 16;

  // What a test or the benchmark reads: times from the navigation on (performance.now()).
  const page = {
    program,
    presentedAt: null,  // the picture put into the canvas
    firstFrameAt: null, // the frame with the picture about to be painted
    waiting: false,     // the program waits for the key that ends it
    exitStatus: null,
    loadFailure: null,  // the sentence that says why the program could not be loaded
    plotName: null,     // the name the plot file was asked for with, once typed
    plotBytes: null,    // the plot file's bytes when the program has ended, if there is one
  };
  window.intersectPage = page;

  let running = true;
  const keys = [];        // key events not yet taken by the program, oldest first
  let consoleText = '';   // standard output, one character U+0000 to U+00FF per byte
  let consoleShown = 0;   // how much of it the console area shows
  let errorLine = '';     // standard error's line being written
  let lastError = '';     // its last whole line: what failed, when a stop ends the program
  let line = null;        // the typed line's bytes with its line end, once sent
  let lineNext = 0;
  let asking = false;
  const texts = [];       // the texts of the picture, as the program drew them

  // The picture's size: a whole number of device pixels per screen pixel, at least one CSS
  // pixel, where one fits; else scaled down to the room there is. The room is the window's
  // width, and its height less what is above the canvas and the status line and the
  // console area's first line below it, so that the whole picture is in view and the
  // console area starts inside the window.
  const borderWidth = 8;
  const consoleFirstLine = 24;
  function fit() {
    const ratio = window.devicePixelRatio || 1;
    const border = 2 * borderWidth;
    const main = canvas.parentElement;
    const sides = parseFloat(getComputedStyle(main).paddingLeft) + parseFloat(getComputedStyle(main).paddingRight);
    const above = canvas.getBoundingClientRect().top + window.scrollY;
    const below = consoleArea.getBoundingClientRect().top - canvas.getBoundingClientRect().bottom;
    const width = document.documentElement.clientWidth - sides - border;
    const height = window.innerHeight - above - border - below - consoleFirstLine;
    const whole = Math.floor(Math.min(width * ratio / canvas.width, height * ratio / canvas.height));
    let cssScale; // CSS pixels per screen pixel
    if (whole >= Math.ceil(ratio - 1e-6)) {
      cssScale = whole / ratio;
    } else {
      cssScale = Math.max(0.05, Math.min(width / canvas.width, height / canvas.height));
    }
    canvas.style.width = canvas.width * cssScale + 'px';
    canvas.style.height = canvas.height * cssScale + 'px';
    // Nearest-neighbour keeps the pixels square from one device pixel a pixel up; below
    // that it would drop whole rows of the picture, so the browser smooths it instead.
    canvas.style.imageRendering = cssScale * ratio >= 1 - 1e-6 ? 'pixelated' : 'auto';
  }
  fit();
  window.addEventListener('resize', fit);

  // A status of another height moves the console area: the picture is fitted again.
  function showStatus(text) {
    const height = statusLine.offsetHeight;
    statusLine.textContent = text;
    if (statusLine.offsetHeight !== height) fit();
  }

  function flushConsole() {
    if (consoleShown === consoleText.length) return;
    consoleArea.append(consoleText.slice(consoleShown));
    consoleShown = consoleText.length;
    consoleArea.scrollTop = consoleArea.scrollHeight;
  }

  // Standard output byte by byte, shown when the program next yields to the browser.
  function output(byte) {
    if (byte === null || byte === undefined) return;
    if (consoleShown === consoleText.length) queueMicrotask(flushConsole);
    consoleText += String.fromCharCode(byte & 0xff);
  }

  // Standard input: the typed line, then its end.
  function input() {
    if (line === null || lineNext >= line.length) return null;
    return line[lineNext++];
  }

  // Code page 437 from 0x80 on; below that it is ASCII.
  const cp437High =
    'ÇüéâäàåçêëèïîìÄÅÉæÆôöòûùÿÖÜ¢£¥₧ƒáíóúñÑªº¿⌐¬½¼¡«»░▒▓│┤╡╢╖╕╣║╗╝╜╛┐└┴┬├─┼╞╟╚╔╩╦╠═╬╧╨╤╥╙╘╒╓╫╪┘┌█▄▌▐▀' +
    'αßΓπΣσµτΦΘΩδ∞φε∩≡±≥≤⌠⌡÷≈°∙·√ⁿ²■\u00a0';
  function fromCp437(bytes) {
    let text = '';
    for (const byte of bytes) text += byte < 0x80 ? String.fromCharCode(byte) : cp437High[byte - 0x80];
    return text;
  }

  // The picture's texts as text, one paragraph a line, for assistive technology (the
  // canvas's description): the program's own words, as it drew them.
  function showPictureText() {
    pictureText.replaceChildren(...texts.map((text) => {
      const paragraph = document.createElement('p');
      paragraph.textContent = text;
      return paragraph;
    }));
  }

  function modifiers(event) {
    return (event.shiftKey ? MOD_SHIFT : 0) | (event.ctrlKey ? MOD_CTRL : 0) |
      (event.altKey ? MOD_ALT : 0) | (event.getModifierState('CapsLock') ? MOD_CAPS_LOCK : 0) |
      (event.getModifierState('NumLock') ? MOD_NUM_LOCK : 0);
  }

  // The letter a key typed, in lower case, or 0: letter keys follow the layout.
  function letter(event) {
    return event.key.length === 1 && /[A-Za-z]/.test(event.key) ? event.key.toLowerCase().charCodeAt(0) : 0;
  }

  // Keys that stay the browser's on the picture too: Tab and Shift+Tab move the focus on,
  // F5 and Ctrl+R (also with Shift) reload the page.
  function browserKey(event) {
    const plain = !event.ctrlKey && !event.altKey && !event.metaKey;
    if (event.code === 'Tab' && plain) return true;
    if (event.code === 'F5' && !event.altKey && !event.metaKey) return true;
    return event.code === 'KeyR' && event.ctrlKey && !event.altKey && !event.metaKey;
  }

  // The keys of the picture (the canvas, or the page when nothing has the focus) go to the
  // program while it runs, with the browser's own use of them prevented wherever a page
  // can; the other controls keep their keys, and while the program asks for a line every
  // key belongs to the field or the browser.
  document.addEventListener('keydown', (event) => {
    if (!running || asking || event.isComposing) return;
    if (event.target !== canvas && event.target !== document.body) return;
    if (browserKey(event)) return;
    keys.push({ code: event.code, modifiers: modifiers(event), letter: letter(event) });
    event.preventDefault();
  });

  // A phone or a tablet has no keyboard: a tap on the picture is the Enter key.
  canvas.addEventListener('pointerdown', (event) => {
    if (!running || event.pointerType === 'mouse') return;
    keys.push({ code: 'Enter', modifiers: 0, letter: 0 });
    event.preventDefault();
  });

  if (lineForm) {
    lineForm.addEventListener('submit', (event) => {
      event.preventDefault();
      if (!asking) return;
      asking = false;
      const typed = new TextEncoder().encode(lineField.value);
      line = new Uint8Array(typed.length + 1);
      line.set(typed);
      line[typed.length] = 10;
      // The program keeps the first 255 bytes; the file system names the file with them.
      page.plotName = new TextDecoder().decode(typed.subarray(0, 255));
      lineField.disabled = true;
      lineSend.disabled = true;
      showStatus(program + ' is drawing.');
      canvas.focus();
    });
  }

  // The plot file, as the program left it in the in-memory file system: a file under the
  // typed name (the empty name is standard output, a device name no file).
  function offerPlot(fs) {
    if (!download || !page.plotName) return;
    let bytes;
    try {
      bytes = fs.readFile(page.plotName);
    } catch (e) {
      return;
    }
    page.plotBytes = bytes;
    const url = URL.createObjectURL(new Blob([bytes], { type: 'application/octet-stream' }));
    downloadLink.href = url;
    downloadLink.download = page.plotName.replace(/^.*[\\/]/, '') || 'plot';
    downloadLink.textContent = 'Download ' + downloadLink.download + ' (' + bytes.length + ' bytes)';
    download.hidden = false;
    // The plot drawn beside it (plot-preview.js, on the plot program's page).
    if (window.intersectPlotPreview) window.intersectPlotPreview.show(bytes, downloadLink.download);
  }

  function finish(status, fs) {
    if (!running) return;
    running = false;
    flushConsole();
    page.exitStatus = status;
    if (fs) offerPlot(fs);
    showStatus(program + ' ended with exit status ' + status + (lastError ? ' (' + lastError + ').' : '.'));
    statusLine.dataset.exitStatus = String(status);
  }

  // The program could not be loaded or could not start: one sentence that says which file,
  // what went wrong and what to do.
  function failLoad(sentence) {
    if (!running) return;
    running = false;
    page.loadFailure = sentence;
    progress.hidden = true;
    statusLine.classList.add('failure');
    showStatus(sentence);
    fit();
  }

  // The factory makes this object the program's Module: its FS is there once it runs.
  const config = {
    page: {
      text(x, y, bytes) { texts.push(fromCp437(bytes)); },
      present(rgba, width, height) {
        context.putImageData(new ImageData(new Uint8ClampedArray(rgba), width, height), 0, 0);
        if (page.presentedAt === null) {
          page.presentedAt = performance.now();
          showPictureText();
          requestAnimationFrame(() => { page.firstFrameAt = performance.now(); });
          canvas.focus();
        }
      },
      waiting() {
        page.waiting = true;
        showStatus(program + ' is waiting for a key (or a tap on the picture).');
      },
      nextKey() { return keys.length ? keys.shift() : null; },
      askLine() {
        asking = true;
        lineField.disabled = false;
        lineSend.disabled = false;
        showStatus(program + ' asks for a line: type it in the field and press Enter.');
        lineField.focus();
      },
      lineReady() { return line !== null; },
    },
    stdin: input,
    stdout: output,
    // Standard error, a line at a time, to the browser's console and the status line.
    stderr: (byte) => {
      if (byte === null || byte === undefined) return;
      if (byte !== 10) { errorLine += String.fromCharCode(byte & 0xff); return; }
      console.warn(errorLine);
      lastError = errorLine;
      errorLine = '';
    },
    thisProgram: program,
    onExit: (status) => finish(status, config.FS),
    onAbort: (what) => {
      if (!running) return;
      running = false;
      flushConsole();
      showStatus(program + ' stopped inside the browser (' + what + '); reload the page to run it again.');
    },
  };

  // ---- Loading: the program's JavaScript and WebAssembly ----

  const kib = (bytes) => Math.round(bytes / 1024);
  const rebuild = 'build the pages again (scripts/web.sh builds and serves them) and reload the page';

  // The bar follows every part that arrives; the status line, a live region that a screen
  // reader reads out, changes only in steps of 5 % (or 16 KiB where the total is unknown).
  let progressStep = null;
  function showProgress(received, total) {
    if (!running) return; // a file has failed: its sentence stays
    const known = total > 0 && received <= total;
    const step = known ? 'p' + Math.floor(received * 20 / total) : 'k' + Math.floor(received / 16384);
    if (known) {
      progress.max = total;
      progress.value = received;
    } else {
      progress.removeAttribute('value');
    }
    if (step === progressStep) return;
    progressStep = step;
    if (known) {
      const percent = Math.floor(received * 100 / total);
      showStatus('Loading ' + program + ': ' + kib(received) + ' of ' + kib(total) + ' KiB (' + percent + ' %).');
    } else if (received > 0) {
      showStatus('Loading ' + program + ': ' + kib(received) + ' KiB.');
    } else {
      showStatus('Loading ' + program + ': waiting for the server.');
    }
  }

  // A failed file, said in one sentence; `failure` is what went wrong.
  class LoadFailure extends Error {}
  const failed = (file, failure, todo) =>
    new LoadFailure('The page could not load ' + file + ': ' + failure + '; ' + todo + '.');

  // Fetches the files over HTTP together, reporting the bytes that have arrived of all of
  // them; resolves to their bytes, in the order given.
  async function fetchAll(files) {
    const received = files.map(() => 0);
    const sizes = files.map(() => 0);
    const report = () => {
      const known = sizes.every((size) => size > 0);
      showProgress(received.reduce((a, b) => a + b, 0), known ? sizes.reduce((a, b) => a + b, 0) : 0);
    };
    return Promise.all(files.map(async (file, i) => {
      let response;
      try {
        response = await fetch(file, { credentials: 'same-origin' });
      } catch (e) {
        throw failed(file, 'there is no connection to the server that sent this page',
          'check that the server is still running (scripts/web.sh) and the network is up, then reload the page');
      }
      if (!response.ok) {
        throw failed(file, 'the server answered with HTTP status ' + response.status +
          (response.statusText ? ' (' + response.statusText + ')' : ''),
          response.status >= 500 ? 'try again later by reloading the page'
            : 'put the file back beside the page on the server, or ' + rebuild);
      }
      // A compressed transfer counts its bytes unpacked, so its length says nothing here.
      const length = response.headers.get('Content-Encoding') ? 0 : Number(response.headers.get('Content-Length')) || 0;
      sizes[i] = length;
      const chunks = [];
      const reader = response.body.getReader();
      for (;;) {
        let part;
        try {
          part = await reader.read();
        } catch (e) {
          throw failed(file, 'it arrived incomplete (' + kib(received[i]) + (length ? ' of ' + kib(length) : '') +
            ' KiB) because the connection broke', 'reload the page');
        }
        if (part.done) break;
        chunks.push(part.value);
        received[i] += part.value.length;
        report();
      }
      if (length && received[i] < length) {
        throw failed(file, 'it arrived incomplete (' + kib(received[i]) + ' of ' + kib(length) + ' KiB)', 'reload the page');
      }
      const bytes = new Uint8Array(received[i]);
      let at = 0;
      for (const chunk of chunks) { bytes.set(chunk, at); at += chunk.length; }
      return bytes;
    }));
  }

  // Opened from a file (file://) the browser fetches nothing: the script tags bring the
  // program's JavaScript and its WebAssembly, in base64 in a script of its own.
  function loadScript(file) {
    return new Promise((resolve, reject) => {
      const script = document.createElement('script');
      script.src = file;
      script.onload = resolve;
      script.onerror = () => reject(failed(file, 'the file could not be read from the folder of this page',
        'keep the files of build/web/page together, or ' + rebuild));
      document.body.appendChild(script);
    });
  }

  function runScript(text) {
    const script = document.createElement('script');
    script.textContent = text;
    document.body.appendChild(script);
  }

  async function load() {
    progress.hidden = false;
    const js = program + '.js';
    const wasm = program + '.wasm';
    let wasmBytes;
    let wasmFile = wasm;
    if (location.protocol === 'file:') {
      wasmFile = wasm + '.js';
      showStatus('Loading ' + program + ' from the folder of this page.');
      await Promise.all([loadScript(js), loadScript(wasmFile)]);
      const base64 = (window.intersectWasm || {})[program];
      if (typeof base64 !== 'string') {
        throw failed(wasmFile, 'the file does not hold the program', rebuild);
      }
      const binary = atob(base64);
      wasmBytes = new Uint8Array(binary.length);
      for (let i = 0; i < binary.length; ++i) wasmBytes[i] = binary.charCodeAt(i);
    } else {
      showProgress(0, 0);
      const [jsBytes, bytes] = await fetchAll([js, wasm]);
      const text = new TextDecoder().decode(jsBytes);
      try {
        new Function(text); // eslint-disable-line no-new-func -- only compiled, to find a damaged file
      } catch (e) {
        throw failed(js, 'it arrived incomplete or damaged (' + kib(jsBytes.length) + ' KiB that the browser cannot run)',
          rebuild);
      }
      runScript(text);
      wasmBytes = bytes;
    }
    if (typeof createIntersectProgram !== 'function') { // eslint-disable-line no-undef
      throw failed(js, 'the file is incomplete or is not the program\'s', rebuild);
    }
    if (!WebAssembly.validate(wasmBytes)) {
      throw failed(wasmFile, 'it arrived incomplete or damaged (' + kib(wasmBytes.length) +
        ' KiB that the browser cannot run)', rebuild);
    }
    progress.hidden = true;
    showStatus(program + ' is drawing.');
    fit();
    config.wasmBinary = wasmBytes;
    await createIntersectProgram(config); // eslint-disable-line no-undef
  }

  if (typeof WebAssembly !== 'object') {
    failLoad('This browser cannot run ' + program + ': it has no WebAssembly; open the page in a current ' +
      'Chromium, Firefox or Safari.');
  } else {
    load().catch((e) => {
      if (e instanceof LoadFailure) failLoad(e.message);
      else config.onAbort(String(e && e.message ? e.message : e));
    });
  }
})();
