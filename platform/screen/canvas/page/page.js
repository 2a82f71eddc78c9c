// The page of one program (data-program on this script: "intersect" or "intersect-plot"):
// loads its WebAssembly, shows its screen in the canvas, hands it the page's keys and the
// typed line, shows what it writes on standard output, and its exit status at the end.
// The program's side is platform/screen/canvas/canvas_screen.cpp; it calls Module.page.
'use strict';
(function () {
  const program = document.currentScript.dataset.program;
  const canvas = document.getElementById('screen');
  const context = canvas.getContext('2d', { alpha: false });
  const statusLine = document.getElementById('status');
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

  // The largest whole number of device pixels per screen pixel that fits the window.
  function fit() {
    const ratio = window.devicePixelRatio || 1;
    const border = 16;
    const width = (document.documentElement.clientWidth - border - 16) * ratio;
    const height = (window.innerHeight - border - 16) * ratio;
    const scale = Math.max(1, Math.floor(Math.min(width / canvas.width, height / canvas.height)));
    canvas.style.width = (canvas.width * scale) / ratio + 'px';
    canvas.style.height = (canvas.height * scale) / ratio + 'px';
  }
  fit();
  window.addEventListener('resize', fit);

  function showStatus(text) { statusLine.textContent = text; }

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

  function modifiers(event) {
    return (event.shiftKey ? MOD_SHIFT : 0) | (event.ctrlKey ? MOD_CTRL : 0) |
      (event.altKey ? MOD_ALT : 0) | (event.getModifierState('CapsLock') ? MOD_CAPS_LOCK : 0) |
      (event.getModifierState('NumLock') ? MOD_NUM_LOCK : 0);
  }

  // The letter a key typed, in lower case, or 0: letter keys follow the layout.
  function letter(event) {
    return event.key.length === 1 && /[A-Za-z]/.test(event.key) ? event.key.toLowerCase().charCodeAt(0) : 0;
  }

  // Every key goes to the program while it runs, so the browser's own use of a key is
  // prevented wherever the browser lets a page do that; the typed line has its own field.
  document.addEventListener('keydown', (event) => {
    if (!running || (asking && event.target === lineField) || event.isComposing) return;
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

  // The factory makes this object the program's Module: its FS is there once it runs.
  const config = {
    page: {
      present(rgba, width, height) {
        context.putImageData(new ImageData(new Uint8ClampedArray(rgba), width, height), 0, 0);
        if (page.presentedAt === null) {
          page.presentedAt = performance.now();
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
      running = false;
      flushConsole();
      showStatus(program + ' stopped: ' + what);
    },
  };
  const script = document.createElement('script');
  script.src = program + '.js';
  script.onload = () => {
    showStatus(program + ' is drawing.');
    createIntersectProgram(config); // eslint-disable-line no-undef
  };
  script.onerror = () => showStatus('The program ' + program + '.js could not be loaded.');
  document.body.appendChild(script);
})();
