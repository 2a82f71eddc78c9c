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
  const screenWidth = canvas.width, screenHeight = canvas.height;
  let frame = null;     // the program's last picture: { rgba, width, height }
  let printing = false; // printed, the picture goes out whole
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
    const whole = Math.floor(Math.min(width * ratio / screenWidth, height * ratio / screenHeight));
    let cssScale; // CSS pixels per screen pixel
    if (whole >= Math.ceil(ratio - 1e-6)) {
      cssScale = whole / ratio;
    } else {
      cssScale = Math.max(0.05, Math.min(width / screenWidth, height / screenHeight));
    }
    // Nearest-neighbour keeps the pixels square from one device pixel a pixel up. Below
    // that the browser would drop whole rows or, smoothing, fade one-pixel lines into the
    // black: the page reduces the picture itself to a whole number of device pixels
    // (reduce), which the browser then shows one to one.
    const deviceScale = cssScale * ratio;
    let shownWidth = screenWidth * cssScale, shownHeight = screenHeight * cssScale;
    if (deviceScale >= 1 - 1e-6 || printing) {
      resize(screenWidth, screenHeight);
    } else {
      const across = Math.max(1, Math.floor(screenWidth * deviceScale + 1e-6));
      const down = Math.max(1, Math.floor(screenHeight * deviceScale + 1e-6));
      resize(across, down);
      shownWidth = across / ratio;
      shownHeight = down / ratio;
    }
    canvas.style.width = shownWidth + 'px';
    canvas.style.height = shownHeight + 'px';
    canvas.style.imageRendering = 'pixelated';
  }

  // The canvas's own pixels: the screen's, or as many as the device shows.
  function resize(width, height) {
    if (canvas.width === width && canvas.height === height) return;
    canvas.width = width;
    canvas.height = height;
    paint();
  }

  function paint() {
    if (!frame) return;
    const image = canvas.width === frame.width && canvas.height === frame.height
      ? new ImageData(frame.rgba, frame.width, frame.height) : reduce(frame, canvas.width, canvas.height);
    context.putImageData(image, 0, 0);
  }

  // The picture reduced to width x height: each pixel takes, of the colours in its block of
  // screen pixels, the one that is rarest in the whole picture, the background (the most
  // common) only where the block holds nothing else. So every line, tick, letter and
  // marker keeps pixels of its own colour at any scale, where an average would fade a
  // one-pixel line into the black.
  function reduce(source, width, height) {
    const pixels = new Uint32Array(source.rgba.buffer, source.rgba.byteOffset, source.width * source.height);
    const counts = new Map();
    for (const pixel of pixels) counts.set(pixel, (counts.get(pixel) || 0) + 1);
    const image = new ImageData(width, height);
    const out = new Uint32Array(image.data.buffer);
    const columns = [];
    for (let x = 0; x <= width; ++x) columns.push(Math.floor(x * source.width / width));
    for (let y = 0; y < height; ++y) {
      const top = Math.floor(y * source.height / height);
      const bottom = Math.max(top + 1, Math.floor((y + 1) * source.height / height));
      for (let x = 0; x < width; ++x) {
        const right = Math.max(columns[x] + 1, columns[x + 1]);
        let best = 0, bestCount = Infinity;
        for (let row = top; row < bottom; ++row) {
          for (let at = row * source.width + columns[x], end = row * source.width + right; at < end; ++at) {
            const count = counts.get(pixels[at]);
            if (count < bestCount) { best = pixels[at]; bestCount = count; }
          }
        }
        out[y * width + x] = best;
      }
    }
    return image;
  }

  fit();
  window.addEventListener('resize', fit);
  window.addEventListener('beforeprint', () => { printing = true; fit(); });
  window.addEventListener('afterprint', () => { printing = false; fit(); });

  // A status of another height moves the console area: the picture is fitted again.
  function showStatus(text) {
    const height = statusLine.offsetHeight;
    statusLine.textContent = text;
    if (statusLine.offsetHeight !== height) fit();
  }

  // Control bytes shown as their pictures (ESC as U+241B), not sent raw into the page; line
  // ends and tabs stay what they are.
  const visible = (text) => text.replace(/[\x00-\x08\x0b\x0c\x0e-\x1f\x7f-\x9f]/g, (c) => {
    const code = c.charCodeAt(0);
    return code < 0x20 ? String.fromCharCode(0x2400 + code) : code === 0x7f ? '\u2421' : '\ufffd';
  });

  function flushConsole() {
    if (consoleShown === consoleText.length) return;
    consoleArea.append(visible(consoleText.slice(consoleShown)));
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
        frame = { rgba: new Uint8ClampedArray(rgba), width, height };
        paint();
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
  const checkServer = 'check that the server is still running (scripts/web.sh) and the network is up, then reload the page';
  const putBack = 'put the file back beside the page on the server, or ' + rebuild;
  const putOwnBack = 'put ' + program + '\'s own file back beside the page, or ' + rebuild;

  // A transfer that brings nothing for this long has stalled (a test may shorten it).
  const stallMs = window.intersectStallMs || 30000;

  // Whether the server answers the file with a redirect: a fetch that failed outright
  // (the browser gives up after 20 redirects) is then a loop, not a lost connection.
  async function redirects(file) {
    try {
      return (await fetch(file, { credentials: 'same-origin', redirect: 'manual' })).type === 'opaqueredirect';
    } catch (e) {
      return false;
    }
  }

  // An HTML page where a file should be: what a host sends for a file it does not have.
  function isHtml(response, bytes) {
    if (/^text\/html\b/i.test(response.headers.get('Content-Type') || '')) return true;
    let at = bytes[0] === 0xef && bytes[1] === 0xbb && bytes[2] === 0xbf ? 3 : 0;
    while (at < bytes.length && (bytes[at] === 0x20 || bytes[at] === 0x09 || bytes[at] === 0x0a || bytes[at] === 0x0d)) ++at;
    return bytes[at] === 0x3c; // '<': neither WebAssembly nor the program's script starts so
  }

  // Fetches one file over HTTP; received[i] and sizes[i] follow it for the progress.
  async function fetchOne(file, i, received, sizes, report) {
    const controller = new AbortController();
    let stalled = false;
    let timer = 0;
    const watch = () => {
      clearTimeout(timer);
      timer = setTimeout(() => { stalled = true; controller.abort(); }, stallMs);
    };
    const stall = (length) => failed(file, 'nothing ' + (received[i] ? 'more ' : '') + 'of it has arrived for ' + Math.round(stallMs / 1000) + ' s (' +
      kib(received[i]) + (length ? ' of ' + kib(length) : '') + ' KiB so far)', checkServer);
    watch();
    try {
      let response;
      try {
        response = await fetch(file, { credentials: 'same-origin', signal: controller.signal });
      } catch (e) {
        if (stalled) throw stall(0);
        if (await redirects(file)) {
          throw failed(file, 'the server sends its request on from one address to the next without end (a redirect loop)',
            'correct the server\'s redirects for this file, then reload the page');
        }
        throw failed(file, 'there is no connection to the server that sent this page', checkServer);
      }
      if (!response.ok) {
        throw failed(file, 'the server answered with HTTP status ' + response.status +
          (response.statusText ? ' (' + response.statusText + ')' : ''),
          response.status >= 500 ? 'try again later by reloading the page' : putBack);
      }
      // A compressed transfer counts its bytes unpacked, so its length says nothing here.
      const encoding = response.headers.get('Content-Encoding');
      const length = encoding ? 0 : Number(response.headers.get('Content-Length')) || 0;
      sizes[i] = length;
      const chunks = [];
      const reader = response.body.getReader();
      for (;;) {
        let part;
        try {
          part = await reader.read();
        } catch (e) {
          if (stalled) throw stall(length);
          if (encoding && !received[i]) {
            throw failed(file, 'the server marks it as compressed (Content-Encoding: ' + encoding +
              ') but its bytes are not', 'serve the file without that header, as it is built (scripts/web.sh does), and reload the page');
          }
          throw failed(file, 'it arrived incomplete (' + kib(received[i]) + (length ? ' of ' + kib(length) : '') +
            ' KiB) because the connection broke', 'reload the page');
        }
        if (part.done) break;
        watch();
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
      if (isHtml(response, bytes)) {
        throw failed(file, 'the server answered with a web page (HTML) in its place, as a host does for a file it does not have',
          putBack);
      }
      return bytes;
    } finally {
      clearTimeout(timer);
    }
  }

  // Fetches the files over HTTP together, reporting the bytes that have arrived of all of
  // them; resolves to their bytes, in the order given.
  function fetchAll(files) {
    const received = files.map(() => 0);
    const sizes = files.map(() => 0);
    const report = () => {
      const known = sizes.every((size) => size > 0);
      showProgress(received.reduce((a, b) => a + b, 0), known ? sizes.reduce((a, b) => a + b, 0) : 0);
    };
    return Promise.all(files.map((file, i) => fetchOne(file, i, received, sizes, report)));
  }

  // Runs a script of this page's folder with a script element, which a strict policy
  // (script-src 'self') allows where eval and inline scripts are not: resolves to whether
  // it ran without a syntax error, or rejects with `unread` when it could not be loaded.
  function loadScript(file, unread) {
    return new Promise((resolve, reject) => {
      const script = document.createElement('script');
      let broken = false;
      const error = (event) => {
        if (event.filename !== script.src) return;
        broken = true;
        event.preventDefault(); // said in the status line instead
      };
      window.addEventListener('error', error);
      const done = () => { window.removeEventListener('error', error); script.remove(); };
      script.src = file;
      script.onload = () => { done(); resolve(!broken); };
      script.onerror = () => { done(); reject(unread); };
      document.body.appendChild(script);
    });
  }

  window.intersectLoadScript = loadScript; // plot-preview.js loads the viewer so too

  // The name in the program's WebAssembly (the custom section "intersect-program" that
  // wasm_script.py adds at the build), or null: another program's module has another.
  function wasmProgram(bytes) {
    let at = 8;
    const leb = () => {
      let value = 0, shift = 0, byte;
      do { byte = bytes[at++]; value += (byte & 0x7f) * 2 ** shift; shift += 7; } while (byte & 0x80 && at < bytes.length);
      return value;
    };
    while (at < bytes.length) {
      const id = bytes[at++];
      const size = leb();
      const end = at + size;
      if (id === 0) {
        const nameLength = leb();
        if (new TextDecoder().decode(bytes.subarray(at, at + nameLength)) === 'intersect-program') {
          return new TextDecoder().decode(bytes.subarray(at + nameLength, end));
        }
      }
      at = end;
    }
    return null;
  }

  async function load() {
    progress.hidden = false;
    const js = program + '.js';
    const wasm = program + '.wasm';
    let wasmBytes;
    let wasmFile = wasm;
    let ran;
    if (location.protocol === 'file:') {
      // Opened from a file the browser fetches nothing, but it loads scripts: the
      // program's JavaScript, and its WebAssembly in base64 in a script of its own.
      wasmFile = wasm + '.js';
      showStatus('Loading ' + program + ' from the folder of this page.');
      const unread = (file) => failed(file, 'the file could not be read from the folder of this page',
        'keep the files of build/web/page together, or ' + rebuild);
      [ran] = await Promise.all([loadScript(js, unread(js)), loadScript(wasmFile, unread(wasmFile))]);
      const base64 = (window.intersectWasm || {})[program];
      if (typeof base64 !== 'string') {
        const held = Object.keys(window.intersectWasm || {});
        throw held.length ? failed(wasmFile, 'it holds ' + held[0] + '\'s WebAssembly, not ' + program + '\'s', putOwnBack)
          : failed(wasmFile, 'the file does not hold the program', rebuild);
      }
      const binary = atob(base64);
      wasmBytes = new Uint8Array(binary.length);
      for (let i = 0; i < binary.length; ++i) wasmBytes[i] = binary.charCodeAt(i);
    } else {
      // Over HTTP both are fetched for the progress and the checks; the script then runs
      // from the browser's cache through a script element.
      showProgress(0, 0);
      const [jsBytes, bytes] = await fetchAll([js, wasm]);
      ran = await loadScript(js, failed(js, 'the server did not give it again to be run', checkServer));
      if (!ran) {
        throw failed(js, 'it arrived incomplete or damaged (' + kib(jsBytes.length) + ' KiB that the browser cannot run)',
          rebuild);
      }
      wasmBytes = bytes;
    }
    if (!ran || typeof createIntersectProgram !== 'function') { // eslint-disable-line no-undef
      throw failed(js, 'the file is incomplete or is not the program\'s', rebuild);
    }
    // Every program's loader has the same factory: the line that wasm_script.py adds at the
    // build names the program it is (window.intersectScript).
    const script = window.intersectScript;
    if (script !== program) {
      throw failed(js, typeof script === 'string' ? 'it is ' + script + '\'s JavaScript, not ' + program + '\'s'
        : 'it is JavaScript without the name of its program (another program\'s, or an older build\'s)', putOwnBack);
    }
    if (!WebAssembly.validate(wasmBytes)) {
      throw failed(wasmFile, 'it arrived incomplete or damaged (' + kib(wasmBytes.length) +
        ' KiB that the browser cannot run)', rebuild);
    }
    const inside = wasmProgram(wasmBytes);
    if (inside !== program) {
      throw failed(wasmFile, 'it is a valid WebAssembly module but ' + (inside ? inside + '\'s' : 'another program\'s') +
        ', not ' + program + '\'s', putOwnBack);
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
