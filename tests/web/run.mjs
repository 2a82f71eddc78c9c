// The browser tests of the web pages, in headless Chromium against the pages served on
// 127.0.0.1 and opened from their files: the picture read back from the canvas against the
// golden PNG, the keys that end the program and those that do not, the plot as a download
// and in the console area, a run-time stop; loads that fail, break off or crawl (the
// DevTools protocol's Fetch domain and network emulation); small windows and a phone; the
// keyboard path through every control; the accessibility tree and axe-core on every page
// and state.
//
//   node run.mjs [PAGE_DIR] [--screenshot PNG]
//
// PAGE_DIR is the web build's page directory (default build/web/page); --screenshot saves
// the intersect page, the picture drawn, as a PNG. The whole run is limited to 170 s.
import assert from 'node:assert/strict';
import fs from 'node:fs';
import { execFileSync, spawnSync } from 'node:child_process';
import http from 'node:http';
import path from 'node:path';
import { fileURLToPath, pathToFileURL } from 'node:url';
import { PNG } from 'pngjs';
import {
  evaluate, navigate, sleep, startBrowser, startServer, stopAll, temporaryDirectory, waitFor, withTimeout,
} from './browser.mjs';

const here = path.dirname(fileURLToPath(import.meta.url));
const source = path.resolve(here, '../..');
const golden = path.join(source, 'tests/golden');

let pageDir = path.join(source, 'build/web/page');
let screenshot = null;
for (let i = 2; i < process.argv.length; ++i) {
  if (process.argv[i] === '--screenshot') screenshot = path.resolve(process.argv[++i]);
  else pageDir = path.resolve(process.argv[i]);
}

const runLimitMs = 170000;
const watchdog = setTimeout(() => {
  console.error(`browser tests: stopped after ${runLimitMs} ms`);
  stopAll();
  process.exit(1);
}, runLimitMs);

// The program's own prompt for the plot file name (standard output, byte for byte).
const prompt = '\n\n Geben Sie Pfad und Name mit Erweiterung der Plotdatei ein:\n z.B.: A:\\logar1.dat:   ';
const goldenStream = fs.readFileSync(path.join(golden, 'intersect-plot-o0.plt')).toString('latin1');

const keys = {
  enter: { key: 'Enter', code: 'Enter', windowsVirtualKeyCode: 13, text: '\r' },
  a: { key: 'a', code: 'KeyA', windowsVirtualKeyCode: 65, text: 'a' },
  up: { key: 'ArrowUp', code: 'ArrowUp', windowsVirtualKeyCode: 38 },
  f1: { key: 'F1', code: 'F1', windowsVirtualKeyCode: 112 },
  shift: { key: 'Shift', code: 'ShiftLeft', windowsVirtualKeyCode: 16, modifiers: 8 },
  ctrl: { key: 'Control', code: 'ControlLeft', windowsVirtualKeyCode: 17, modifiers: 2 },
  ctrlC: { key: 'c', code: 'KeyC', windowsVirtualKeyCode: 67, modifiers: 2 },
  ctrlPause: { key: 'Pause', code: 'Pause', windowsVirtualKeyCode: 19, modifiers: 2 },
};

async function press(client, key) {
  const { text, ...rest } = key;
  await client.Input.dispatchKeyEvent({ type: text ? 'keyDown' : 'rawKeyDown', text, ...rest });
  await client.Input.dispatchKeyEvent({ type: 'keyUp', ...rest });
}

const state = (client) => evaluate(client, `({
  presented: intersectPage.presentedAt !== null,
  exitStatus: intersectPage.exitStatus,
  console: document.getElementById('console').textContent,
  status: document.getElementById('status').textContent })`);

async function openProgram(client, base, program) {
  await navigate(client, `${base}${program}.html`);
}

// axe-core's findings of impact serious or critical on the page as it stands.
const axeSource = fs.readFileSync(path.join(here, 'node_modules/axe-core/axe.min.js'), 'utf8');
async function assertAccessible(client, what) {
  if (!(await evaluate(client, 'typeof axe === "object"'))) await evaluate(client, axeSource + ';0');
  const found = await evaluate(client, `axe.run(document, { resultTypes: ['violations'] }).then((r) =>
    r.violations.filter((v) => v.impact === 'serious' || v.impact === 'critical')
      .map((v) => v.id + ' (' + v.impact + '): ' + v.nodes.map((n) => n.target.join(' ')).join(', ')))`);
  assert.deepEqual(found, [], `axe-core on ${what}`);
}

// The picture is shown and the program waits for its key.
const waitPicture = (client) =>
  waitFor('the picture', 10000, () => evaluate(client, 'intersectPage.waiting'));

const waitExit = (client) =>
  waitFor('the end of the program', 10000, async () => {
    const s = await state(client);
    return s.exitStatus !== null && s;
  });

async function canvasPixels(client) {
  const base64 = await evaluate(client, `(() => {
    const c = document.getElementById('screen');
    const data = c.getContext('2d').getImageData(0, 0, c.width, c.height).data;
    let s = '';
    for (let i = 0; i < data.length; i += 0x8000) s += String.fromCharCode(...data.subarray(i, i + 0x8000));
    return [c.width, c.height, btoa(s)];
  })()`);
  return { width: base64[0], height: base64[1], data: Buffer.from(base64[2], 'base64') };
}

function assertSamePicture(actual) {
  const expected = PNG.sync.read(fs.readFileSync(path.join(golden, 'intersect.png')));
  assert.equal(actual.width, expected.width);
  assert.equal(actual.height, expected.height);
  if (!actual.data.equals(expected.data)) {
    let differ = 0, first = -1;
    for (let i = 0; i < expected.data.length; i += 4) {
      if (actual.data.readUInt32BE(i) !== expected.data.readUInt32BE(i)) { ++differ; if (first < 0) first = i / 4; }
    }
    assert.fail(`${differ} pixels differ from the golden picture, the first at ` +
      `(${first % expected.width}, ${Math.floor(first / expected.width)})`);
  }
}

// The plot page up to its prompt, the line typed into the field and sent with Enter.
async function answerPrompt(client, base, typed) {
  await openProgram(client, base, 'intersect-plot');
  await waitFor('the prompt', 10000, () => evaluate(client,
    `!document.getElementById('line').disabled && document.activeElement === document.getElementById('line')`));
  assert.equal((await state(client)).console, prompt);
  // No plot yet: nothing of the preview is shown or reached with Tab.
  assert.deepEqual(await evaluate(client, `[...document.querySelectorAll('#plot-preview, #plot-preview *')]
    .filter((e) => e.checkVisibility()).map((e) => e.id)`), [], 'the preview is hidden before a plot exists');
  if (typed) await client.Input.insertText({ text: typed });
  await press(client, keys.enter);
}

// The plot page run to its end with that name; resolves once the preview has drawn the
// plot or said why not.
async function runToPreview(client, base, name) {
  await answerPrompt(client, base, name);
  await waitPicture(client);
  await press(client, keys.enter);
  assert.equal((await waitExit(client)).exitStatus, 0);
  await waitFor('the preview', 10000, () => evaluate(client,
    `intersectPlotPreview.state.shown || intersectPlotPreview.state.error !== null`));
}

const tests = [];
const test = (name, body) => tests.push({ name, body });

test('intersect: the canvas read back at scale 1 is the golden picture; Enter ends with 0', async (client, base) => {
  await openProgram(client, base, 'intersect');
  await waitPicture(client);
  assertSamePicture(await canvasPixels(client));
  assert.equal((await state(client)).exitStatus, null, 'the program waits for a key');
  if (screenshot) {
    const shot = await client.Page.captureScreenshot({ format: 'png' });
    fs.writeFileSync(screenshot, Buffer.from(shot.data, 'base64'));
  }
  await press(client, keys.enter);
  const end = await waitExit(client);
  assert.equal(end.exitStatus, 0);
  assert.equal(end.console, '');
  assertSamePicture(await canvasPixels(client)); // the picture stays
});

// The picture's size in each window: a whole number of device pixels per screen pixel, at
// least one CSS pixel, where one fits the room (the width; the height less the heading
// above, the status line and the console area's first line below), else scaled down to the
// room; always wholly in view, the console area starting inside the window, and a phone
// showing the picture across at least 80 % of its width.
async function pictureBox(client) {
  return evaluate(client, `(() => { const c = document.getElementById('screen');
    const r = c.getBoundingClientRect(), border = 16;
    return { left: r.left, right: r.right, top: r.top, bottom: r.bottom,
      deviceWidth: (r.width - border) * devicePixelRatio, deviceHeight: (r.height - border) * devicePixelRatio,
      cssWidth: r.width - border, rendering: getComputedStyle(c).imageRendering, pixels: [c.width, c.height],
      consoleTop: document.getElementById('console').getBoundingClientRect().top,
      innerWidth, innerHeight, scrollWidth: document.documentElement.scrollWidth }; })()`);
}

const windows = [
  { width: 1024, height: 768, ratio: 1, scale: 1 },
  { width: 1400, height: 1150, ratio: 1, scale: 2 },
  { width: 2000, height: 1100, ratio: 1, scale: 2 },  // the height decides
  { width: 1920, height: 1080, ratio: 1, scale: 2 },  // the console area starts at the bottom
  { width: 1920, height: 1000, ratio: 1, scale: 1 },  // scale 2 would push it out of the window
  { width: 1024, height: 768, ratio: 2, scale: 2 },   // 1984 x 1304 device pixels of room
  { width: 1000, height: 768, ratio: 3, scale: 4 },   // a fraction of a CSS pixel each
  { width: 500, height: 400, ratio: 1, scale: null },        // scaled down
  { width: 390, height: 844, ratio: 3, scale: null, mobile: true, across: 0.8 }, // a phone
  { width: 360, height: 640, ratio: 2, scale: null, mobile: true, across: 0.8 }, // a smaller one
];

for (const row of windows) {
  const what = `${row.width} x ${row.height} at ${row.ratio}${row.mobile ? ' (a phone)' : ''}`;
  test(`intersect: in a window of ${what} the whole picture is in view, ${row.scale ? `${row.scale} device pixels a pixel` : 'scaled down to fit'}`,
    async (client, base) => {
      try {
        await client.Emulation.setDeviceMetricsOverride({
          width: row.width, height: row.height, deviceScaleFactor: row.ratio, mobile: !!row.mobile });
        await openProgram(client, base, 'intersect');
        await waitPicture(client);
        const box = await pictureBox(client);
        assert.ok(box.left >= 0 && box.top >= 0 && box.right <= box.innerWidth + 0.01 && box.bottom <= box.innerHeight + 0.01,
          `${what}: the picture is at ${box.left}, ${box.top} to ${box.right}, ${box.bottom}, not in the window`);
        assert.ok(box.scrollWidth <= box.innerWidth, `${what}: the page is ${box.scrollWidth} pixels wide`);
        assert.ok(box.consoleTop < box.innerHeight - 8, `${what}: the console area starts at ${box.consoleTop}`);
        if (row.scale) {
          assert.ok(Math.abs(box.deviceWidth - 640 * row.scale) < 0.05 && Math.abs(box.deviceHeight - 480 * row.scale) < 0.05,
            `${what}: ${box.deviceWidth} x ${box.deviceHeight} device pixels, not ${row.scale} a pixel`);
          assert.equal(box.rendering, 'pixelated', what);
        } else {
          // Scaled down: the room's width or height is all used, and the aspect kept.
          assert.ok(Math.abs(box.deviceWidth / box.deviceHeight - 4 / 3) < 0.01, `${what}: ${box.deviceWidth} x ${box.deviceHeight}`);
          assert.ok(box.deviceWidth < 640 * Math.ceil(row.ratio), `${what}: a whole-number scale fitted`);
          // Below one device pixel a pixel the page reduces the picture to the device's pixels.
          if (box.deviceWidth < 640) {
            assert.deepEqual(box.pixels, [Math.round(box.deviceWidth), Math.round(box.deviceHeight)], what);
            assert.equal(box.rendering, 'pixelated', what);
          }
        }
        if (row.across) {
          assert.ok(box.cssWidth >= row.across * row.width, `${what}: the picture is ${box.cssWidth} CSS pixels wide`);
        }
        if (row.mobile) {
          // A tap on the phone's picture is Enter.
          await client.Emulation.setTouchEmulationEnabled({ enabled: true, maxTouchPoints: 1 });
          const point = { x: (box.left + box.right) / 2, y: (box.top + box.bottom) / 2 };
          await client.Input.dispatchTouchEvent({ type: 'touchStart', touchPoints: [point] });
          await client.Input.dispatchTouchEvent({ type: 'touchEnd', touchPoints: [] });
          assert.equal((await waitExit(client)).exitStatus, 0);
        }
      } finally {
        await client.Emulation.setTouchEmulationEnabled({ enabled: false });
        await client.Emulation.clearDeviceMetricsOverride();
      }
    });
}

// Every stroke of the picture, from the golden run's call log: the frame, the axes, the
// ticks, both lines and the end marker as segments, the report's lines as text boxes of the
// 8 x 8 font, each in its colour.
const egaColours = ['000000', '0000aa', '00aa00', '00aaaa', 'aa0000', 'aa00aa', 'aa5500', 'aaaaaa',
  '555555', '5555ff', '55ff55', '55ffff', 'ff5555', 'ff55ff', 'ffff55', 'ffffff'];
function pictureStrokes() {
  const strokes = [];
  let colour = 15, x = 0, y = 0;
  for (const entry of fs.readFileSync(path.join(golden, 'intersect.log'), 'latin1').split('\n')) {
    const [verb, ...rest] = entry.split(' ');
    const n = rest.map(Number);
    if (verb === 'set_color') colour = n[0];
    else if (verb === 'move_to') [x, y] = n;
    else if (verb === 'line_to') { strokes.push({ colour, from: [x, y], to: [n[0], n[1]] }); [x, y] = n; }
    else if (verb === 'line') strokes.push({ colour, from: [n[0], n[1]], to: [n[2], n[3]] });
    else if (verb === 'text_at') {
      const text = JSON.parse(entry.replace(/^text_at -?\d+ -?\d+ /, ''));
      // One box for every 8 characters with something in them, so that no stretch is lost.
      for (let i = 0; i < text.length; i += 8) {
        if (text.slice(i, i + 8).trim()) strokes.push({ colour, text: text.slice(i, i + 8), box: [n[0] + 8 * i, n[1], 64, 8] });
      }
    }
  }
  return strokes.map((s) => ({ ...s, rgb: egaColours[s.colour] }));
}

// The strokes of which the screenshot `shot` (the picture's content box, device pixels)
// shows no pixel of their colour where they lie.
const goldenPicture = PNG.sync.read(fs.readFileSync(path.join(golden, 'intersect.png')));
function missingStrokes(shot, strokes) {
  const sx = shot.width / 640, sy = shot.height / 480;
  const has = (x0, y0, x1, y1, rgb) => {
    for (let y = Math.max(0, y0); y <= Math.min(shot.height - 1, y1); ++y) {
      for (let x = Math.max(0, x0); x <= Math.min(shot.width - 1, x1); ++x) {
        const at = (y * shot.width + x) * 4;
        if (shot.data.toString('hex', at, at + 3) === rgb) return true;
      }
    }
    return false;
  };
  const missing = [];
  for (const s of strokes) {
    if (s.box) {
      const [x, y, w, h] = s.box;
      if (!has(Math.floor(x * sx), Math.floor(y * sy), Math.ceil((x + w) * sx), Math.ceil((y + h) * sy), s.rgb)) {
        missing.push(`the text "${s.text}"`);
      }
      continue;
    }
    // Along the stroke, every 6 screen pixels and at its ends: its colour within a device pixel.
    const [x0, y0] = s.from, [x1, y1] = s.to;
    const steps = Math.max(1, Math.ceil(Math.hypot(x1 - x0, y1 - y0) / 6));
    for (let i = 0; i <= steps; ++i) {
      const x = Math.round(x0 + (x1 - x0) * i / steps), y = Math.round(y0 + (y1 - y0) * i / steps);
      // Where a later stroke covers this one at full size, it is that one's place.
      const at = (y * 640 + x) * 4;
      if (goldenPicture.data.toString('hex', at, at + 3) !== s.rgb) continue;
      const px = Math.floor((x + 0.5) * sx), py = Math.floor((y + 0.5) * sy);
      if (!has(px - 1, py - 1, px + 1, py + 1, s.rgb)) {
        missing.push(`the ${s.rgb} stroke ${s.from} to ${s.to} near (${x}, ${y})`);
        break;
      }
    }
  }
  return missing;
}

// Scaled down (0.3 to 1 device pixels a pixel), every stroke stays visible in its colour.
for (const row of [
  { width: 800, height: 300, ratio: 1, short: true },
  { width: 500, height: 400, ratio: 1 },
  { width: 680, height: 560, ratio: 1 },
  { width: 300, height: 500, ratio: 1 },
  { width: 230, height: 500, ratio: 1 },
  { width: 260, height: 500, ratio: 2 },
]) {
  const what = `${row.width} x ${row.height} at ${row.ratio}`;
  test(`intersect: in a window of ${what} every stroke of the picture shows in its own colour`, async (client, base) => {
    try {
      await client.Emulation.setDeviceMetricsOverride({ width: row.width, height: row.height, deviceScaleFactor: row.ratio, mobile: false });
      await openProgram(client, base, 'intersect');
      await waitPicture(client);
      const box = await pictureBox(client);
      const scale = box.deviceWidth / 640;
      assert.ok(scale >= 0.3 && scale < 1, `${what}: ${scale} device pixels a pixel`);
      const shot = PNG.sync.read(Buffer.from((await client.Page.captureScreenshot({ format: 'png',
        clip: { x: box.left + 8, y: box.top + 8, width: box.cssWidth, height: (box.bottom - box.top) - 16, scale: 1 } })).data, 'base64'));
      assert.deepEqual(missingStrokes(shot, pictureStrokes()), [], `${what} at ${scale.toFixed(3)}: strokes not shown`);
      if (row.short) {
        // A short window gives the picture its height: the heading takes none above it.
        assert.ok(box.top <= 8.5, `${what}: the picture starts at ${box.top}`);
        assert.equal(await evaluate(client, `document.querySelectorAll('h1').length`), 1, 'the heading stays');
      }
    } finally {
      await client.Emulation.clearDeviceMetricsOverride();
    }
  });
}

// A window made smaller while the program waits: the picture follows it.
test('intersect: the picture is fitted again when the window changes', async (client, base) => {
  try {
    await client.Emulation.setDeviceMetricsOverride({ width: 1400, height: 1150, deviceScaleFactor: 1, mobile: false });
    await openProgram(client, base, 'intersect');
    await waitPicture(client);
    assert.equal((await pictureBox(client)).deviceWidth, 1280);
    await client.Emulation.setDeviceMetricsOverride({ width: 500, height: 400, deviceScaleFactor: 1, mobile: false });
    await waitFor('the picture fitted to 500 x 400', 5000, async () => (await pictureBox(client)).right <= 500);
  } finally {
    await client.Emulation.clearDeviceMetricsOverride();
  }
});

// Each row: the keys pressed once the picture is shown, the exit status and the console.
for (const row of [
  { name: 'a letter', keys: ['a'], status: 0, console: '' },
  { name: 'an arrow key (extended)', keys: ['up'], status: 0, console: '' },
  { name: 'a function key (extended)', keys: ['f1'], status: 0, console: '' },
  { name: 'modifiers alone, then a letter', keys: ['shift', 'ctrl', 'a'], status: 0, console: '', waitsAfter: 2 },
  { name: 'Ctrl+C', keys: ['ctrlC'], status: 255, console: '^C\n' },
  { name: 'Ctrl+Pause', keys: ['ctrlPause'], status: 255, console: '^C\n' },
]) {
  test(`intersect: ${row.name} gives exit status ${row.status}`, async (client, base) => {
    await openProgram(client, base, 'intersect');
    await waitPicture(client);
    for (const [i, name] of row.keys.entries()) {
      await press(client, keys[name]);
      if (row.waitsAfter !== undefined && i < row.waitsAfter) {
        await sleep(150); // the program takes keys every 10 ms: it has seen this one
        assert.equal((await state(client)).exitStatus, null, `the program still waits after ${name}`);
      }
    }
    const end = await waitExit(client);
    assert.equal(end.exitStatus, row.status);
    assert.equal(end.console, row.console);
  });
}

test('intersect: a tap on the picture is Enter', async (client, base) => {
  await openProgram(client, base, 'intersect');
  await waitPicture(client);
  const box = await evaluate(client, `(() => { const r = document.getElementById('screen').getBoundingClientRect();
    return { x: r.x + r.width / 2, y: r.y + r.height / 2 }; })()`);
  await client.Emulation.setTouchEmulationEnabled({ enabled: true, maxTouchPoints: 1 });
  try {
    await client.Input.dispatchTouchEvent({ type: 'touchStart', touchPoints: [box] });
    await client.Input.dispatchTouchEvent({ type: 'touchEnd', touchPoints: [] });
    const end = await waitExit(client);
    assert.equal(end.exitStatus, 0);
  } finally {
    await client.Emulation.setTouchEmulationEnabled({ enabled: false });
  }
});

test('intersect-plot: a typed name gives the golden plot stream as a download under that name', async (client, base) => {
  const downloads = temporaryDirectory('intersect-downloads-');
  await client.Browser.setDownloadBehavior({ behavior: 'allow', downloadPath: downloads, eventsEnabled: true });
  await answerPrompt(client, base, 'A:\\logar1.dat');
  await waitPicture(client);
  assertSamePicture(await canvasPixels(client));
  await press(client, keys.enter);
  const end = await waitExit(client);
  assert.equal(end.exitStatus, 0);
  assert.equal(end.console, prompt);
  const done = new Promise((resolve) => client.on('Browser.downloadProgress', (e) => {
    if (e.state === 'completed' || e.state === 'canceled') resolve(e.state);
  }));
  await waitFor('the download link', 5000, () => evaluate(client, `!document.getElementById('download').hidden`));
  await evaluate(client, `document.getElementById('download-link').click()`);
  assert.equal(await withTimeout(done, 10000, 'the download'), 'completed');
  assert.deepEqual(fs.readdirSync(downloads), ['logar1.dat']);
  const bytes = fs.readFileSync(path.join(downloads, 'logar1.dat'));
  assert.ok(bytes.equals(fs.readFileSync(path.join(golden, 'intersect-plot-o0.plt'))),
    `the downloaded plot (${bytes.length} bytes) differs from the golden stream`);
});

test('intersect-plot: the plot is drawn beside its download, the golden SVG, offered as SVG and for printing', async (client, base) => {
  await runToPreview(client, base, 'plot.plt');
  const preview = await evaluate(client, `(() => {
    const image = document.getElementById('plot-preview-image');
    const link = document.getElementById('plot-preview-svg');
    return { error: intersectPlotPreview.state.error, svg: intersectPlotPreview.state.svg,
      hidden: document.getElementById('plot-preview').hidden, download: link.download,
      linked: link.href === image.src && link.href.startsWith('blob:'),
      print: document.getElementById('plot-preview-print').textContent };
  })()`);
  assert.equal(preview.error, null);
  assert.equal(preview.hidden, false);
  assert.equal(preview.svg, fs.readFileSync(path.join(golden, 'intersect-plot-o0.svg'), 'utf8'),
    'the page draws the golden SVG, as intersect-plot-view does');
  assert.equal(preview.download, 'plot.svg');
  assert.ok(preview.linked, 'the image shows the SVG that the link offers');
  assert.match(preview.print, /PDF/);
  // The caption says what the image is: the sheet fitted to the window, not at true size.
  const caption = await evaluate(client, `document.getElementById('plot-preview-status').textContent`);
  assert.match(caption, /^The plot as a pen plotter draws it, on a sheet of [\d.]+ × [\d.]+ mm shown here fitted to the window; the SVG and the print are at true size\.$/);
  // The image is decoded: the browser drew the SVG, landscape as the sheet.
  await waitFor('the plot image decoded', 5000, () => evaluate(client,
    `document.getElementById('plot-preview-image').complete && document.getElementById('plot-preview-image').naturalWidth > 0`));
  const size = await evaluate(client, `(() => { const i = document.getElementById('plot-preview-image');
    return [i.naturalWidth, i.naturalHeight]; })()`);
  assert.ok(size[0] > size[1], `the sheet is landscape: ${size}`);
  await assertAccessible(client, 'intersect-plot.html with the plot drawn');
});

// A stream another program writes: plotutils' graph, its symbols and dashed lines (as the
// corpus of tests/view/plot_corpus.h makes it), and the same with commands no reader knows.
// The preview draws the SVG that the native intersect-plot-view writes of each, byte for
// byte, and gives the warnings it gives: none for graph's, the same lines for the other,
// which the caption names.
const nativeViewer = process.env.INTERSECT_PLOT_VIEW || path.join(source, 'build/app/app/intersect-plot-view');
test('intersect-plot: a stream graph writes is drawn by the preview as intersect-plot-view draws it', async (client, base) => {
  assert.ok(fs.existsSync(nativeViewer), `the native viewer ${nativeViewer} (scripts/web-test.sh builds it)`);
  const dir = temporaryDirectory('intersect-web-corpus-');
  const data = path.join(dir, 'data.txt');
  fs.writeFileSync(data, '0 0\n1 1\n2 4\n3 9\n4 5\n5 7\n');
  const graph = execFileSync('graph', ['-T', 'hpgl', '-S', '4', '-m', '2', '-g', '3', data]);
  await openProgram(client, base, 'intersect-plot');
  await waitFor('the page', 10000, () => evaluate(client, `!document.getElementById('line').disabled`));
  for (const [name, stream, skipped] of [['graph.plt', graph, 0], ['unknown.plt', Buffer.concat([graph, Buffer.from('ZZ1,2;QQ;')]), 2]]) {
    const file = path.join(dir, name);
    fs.writeFileSync(file, stream);
    const native = spawnSync(nativeViewer, [file, file + '.svg'], { encoding: 'utf8' });
    assert.equal(native.status, 0, native.stderr);
    const nativeWarnings = native.stderr.split('\n').filter((l) => l !== '')
      .map((l) => /^intersect-plot-view: .*?: warning: (.*)$/.exec(l)?.[1] ?? l);
    const drawn = await evaluate(client, `(async () => {
      const bytes = Uint8Array.from(atob('${stream.toString('base64')}'), (c) => c.charCodeAt(0));
      await intersectPlotPreview.show(bytes, '${name}');
      const s = intersectPlotPreview.state;
      return { svg: s.svg, error: s.error, warnings: s.warnings,
        caption: document.getElementById('plot-preview-status').textContent };
    })()`);
    assert.equal(drawn.error, null, name);
    assert.equal(nativeWarnings.length, skipped, `${name}: ${native.stderr}`);
    assert.deepEqual(drawn.warnings, nativeWarnings, `${name}: the native viewer's warnings`);
    assert.equal(drawn.caption.includes(' Not drawn: '), skipped > 0, drawn.caption);
    assert.equal(drawn.svg, fs.readFileSync(file + '.svg', 'utf8'), `${name}: the native viewer's SVG`);
    // graph's line and its symbols: hundreds of strokes, not an empty sheet.
    assert.ok((drawn.svg.match(/<polyline /g) || []).length > 100, `${name}: the strokes are drawn`);
  }
});

// The answer and a key in one task of the page: the key is queued before the program
// wakes to draw, so it is pressed while the picture is drawn, and the wait drops it.
test('intersect-plot: a key pressed while the picture is drawn does not end the program', async (client, base) => {
  await openProgram(client, base, 'intersect-plot');
  await waitFor('the prompt', 10000, () => evaluate(client, `!document.getElementById('line').disabled`));
  await evaluate(client, `document.getElementById('line').value = '';
    document.getElementById('line-form').requestSubmit();
    document.dispatchEvent(new KeyboardEvent('keydown', { code: 'KeyA', key: 'a', bubbles: true }));`);
  await waitPicture(client);
  await sleep(150);
  assert.equal((await state(client)).exitStatus, null, 'the program still waits');
  await press(client, keys.enter);
  assert.equal((await waitExit(client)).exitStatus, 0);
});

test('intersect-plot: an empty name puts the plot stream into the console area', async (client, base) => {
  await answerPrompt(client, base, '');
  await waitPicture(client);
  await press(client, keys.enter);
  const end = await waitExit(client);
  assert.equal(end.exitStatus, 0);
  // Control bytes (ESC, ETX) are shown as their pictures, nothing raw: line ends stay.
  const shown = (prompt + goldenStream).replace(/[\x00-\x08\x0b\x0c\x0e-\x1f]/g,
    (c) => String.fromCharCode(0x2400 + c.charCodeAt(0)));
  assert.ok(goldenStream.includes('\x1b') && goldenStream.includes('\x03'), 'the stream holds ESC and ETX');
  assert.ok(end.console === shown,
    `the console area holds ${end.console.length} characters, not the prompt and the ${goldenStream.length}-byte stream`);
  assert.doesNotMatch(end.console, /[\x00-\x08\x0b\x0c\x0e-\x1f\x7f-\x9f]/, 'no raw control byte');
  assert.equal(await evaluate(client, `document.getElementById('download').hidden`), true);
});

// A name that cannot be opened stops the program before anything is drawn.
for (const row of [
  { name: 'no/such/directory/plot.plt', why: 'a file in a directory that does not exist', number: 3 },
  { name: 'LPT1', why: 'the parallel port (a page has none)', number: 152 },
]) {
  test(`intersect-plot: ${row.why} stops the program with run-time error ${row.number}`, async (client, base) => {
    const warned = [];
    const warning = (e) => { if (e.type === 'warning') warned.push(e.args.map((a) => a.value).join(' ')); };
    client.on('Runtime.consoleAPICalled', warning);
    try {
      await answerPrompt(client, base, row.name);
      await waitExit(client);
    } finally {
      client.removeListener('Runtime.consoleAPICalled', warning);
    }
    const end = await state(client);
    assert.equal(end.exitStatus, row.number);
    // The reason, the program's last line on standard error, stays beside the status.
    assert.ok(warned.length > 0 && warned[warned.length - 1].length > 0, 'the program said why on standard error');
    assert.equal(end.status, `intersect-plot ended with exit status ${row.number} (${warned[warned.length - 1]}).`);
    const number = String(row.number).padStart(3, '0');
    assert.match(end.console.slice(prompt.length), new RegExp(`^Runtime error ${number} at [0-9A-F]{4}:[0-9A-F]{4}\\.\r\n$`));
    assert.equal(await evaluate(client, 'intersectPage.presentedAt'), null, 'nothing was drawn');
    assert.equal(await evaluate(client, `document.getElementById('download').hidden`), true);
  });
}

// The name the program keeps is 255 bytes long: the page finds the plot under all of them.
test('intersect-plot: a plot file name of 255 bytes gives the plot under that name', async (client, base) => {
  const name = 'p'.repeat(251) + '.plt';
  await answerPrompt(client, base, name);
  await waitPicture(client);
  await press(client, keys.enter);
  assert.equal((await waitExit(client)).exitStatus, 0);
  await waitFor('the download link', 5000, () => evaluate(client, `!document.getElementById('download').hidden`));
  assert.equal(await evaluate(client, 'intersectPage.plotName'), name);
  assert.equal(await evaluate(client, `document.getElementById('download-link').download`), name);
  assert.ok(Buffer.from(await evaluate(client, 'Array.from(intersectPage.plotBytes)')).equals(
    fs.readFileSync(path.join(golden, 'intersect-plot-o0.plt'))), 'the plot is the golden stream');
});

// The viewer's script answered by an HTML page: the preview says so, and offers nothing.
test('intersect-plot: plot-view.js answered by an HTML page: the preview says why there is no plot', async (client, base) => {
  const paused = (e) => client.Fetch.fulfillRequest({ requestId: e.requestId, responseCode: 200,
    responseHeaders: [{ name: 'Content-Type', value: 'text/html' }],
    body: Buffer.from('<!DOCTYPE html><title>Not found</title><p>Nothing here.').toString('base64') });
  client.on('Fetch.requestPaused', paused);
  try {
    await client.Fetch.enable({ patterns: [{ urlPattern: '*/plot-view.js' }] });
    await runToPreview(client, base, 'plot.plt');
    assert.equal(await evaluate(client, `document.getElementById('plot-preview-status').textContent`),
      'The plot cannot be drawn: plot-view.js arrived damaged, or the server sent something else in its place.');
    assert.deepEqual(await evaluate(client, `['plot-preview-status', 'plot-preview-image', 'plot-preview-svg', 'plot-preview-print']
      .map((id) => document.getElementById(id).checkVisibility())`), [true, false, false, false]);
  } finally {
    await client.Fetch.disable();
    client.removeListener('Fetch.requestPaused', paused);
  }
});

// ---- Loading: from a file, failures in plain words, progress ----

const statusText = (client) => evaluate(client, `document.getElementById('status').textContent`);

// Opened from its file (file://), where the browser fetches nothing: the same picture, the
// same end; the plot page asks, draws and hands over the plot as there.
for (const program of ['intersect', 'intersect-plot']) {
  test(`${program}: opened from its file, the picture is the golden one and the program ends with 0`, async (client) => {
    await navigate(client, pathToFileURL(path.join(pageDir, `${program}.html`)).href);
    if (program === 'intersect-plot') {
      await waitFor('the prompt', 10000, () => evaluate(client, `!document.getElementById('line').disabled`));
      await client.Input.insertText({ text: 'plot.plt' });
      await press(client, keys.enter);
    }
    await waitPicture(client);
    assertSamePicture(await canvasPixels(client));
    await assertAccessible(client, `${program} opened from its file`);
    await press(client, keys.enter);
    assert.equal((await waitExit(client)).exitStatus, 0);
    if (program === 'intersect-plot') {
      assert.ok(Buffer.from(await evaluate(client, 'Array.from(intersectPage.plotBytes)')).equals(
        fs.readFileSync(path.join(golden, 'intersect-plot-o0.plt'))), 'the plot is the golden stream');
      // The preview works here too: the viewer's WebAssembly from its base64 copy.
      await waitFor('the plot drawn', 10000, () => evaluate(client,
        `intersectPlotPreview.state.shown || intersectPlotPreview.state.error !== null`));
      assert.equal(await evaluate(client, 'intersectPlotPreview.state.error'), null);
      assert.equal(await evaluate(client, 'intersectPlotPreview.state.svg'),
        fs.readFileSync(path.join(golden, 'intersect-plot-o0.svg'), 'utf8'));
      assert.match(await evaluate(client, `document.getElementById('plot-preview-svg').href`), /^blob:/);
    }
  });
}

// The two programs' scripts swapped, as a copy that mixes up two builds leaves them: each
// page says that its script is the other program's, over HTTP and opened from its file,
// and runs neither (the other's script would run with this program's WebAssembly). So too
// for the base64 copies, which only a page opened from its file loads.
const swapped = new Map();
async function swappedPages(suffix) {
  if (swapped.has(suffix)) return swapped.get(suffix);
  const dir = temporaryDirectory('intersect-swapped-');
  for (const file of fs.readdirSync(pageDir)) fs.copyFileSync(path.join(pageDir, file), path.join(dir, file));
  fs.copyFileSync(path.join(pageDir, `intersect${suffix}`), path.join(dir, `intersect-plot${suffix}`));
  fs.copyFileSync(path.join(pageDir, `intersect-plot${suffix}`), path.join(dir, `intersect${suffix}`));
  const pages = { dir, base: await startServer(dir) };
  swapped.set(suffix, pages);
  return pages;
}
for (const [program, other] of [['intersect', 'intersect-plot'], ['intersect-plot', 'intersect']]) {
  for (const row of [
    { suffix: '.js', fromFile: false, says: `it is ${other}'s JavaScript, not ${program}'s` },
    { suffix: '.js', fromFile: true, says: `it is ${other}'s JavaScript, not ${program}'s` },
    { suffix: '.wasm.js', fromFile: true, says: `it holds ${other}'s WebAssembly, not ${program}'s` },
  ]) {
    test(`${program}: ${other}${row.suffix} in place of ${program}${row.suffix}, ${row.fromFile ? 'opened from its file' : 'over HTTP'}: ` +
      'the status says whose it is', async (client) => {
      const { dir, base } = await swappedPages(row.suffix);
      await navigate(client, row.fromFile ? pathToFileURL(path.join(dir, `${program}.html`)).href : `${base}${program}.html`);
      const failure = await waitFor('the failure', 10000, () => evaluate(client, 'intersectPage.loadFailure'));
      assert.equal(failure, `The page could not load ${program}${row.suffix}: ${row.says}; ` +
        `put ${program}'s own file back beside the page, or build the pages again (scripts/web.sh builds and serves them) ` +
        'and reload the page.');
      assert.equal(await statusText(client), failure);
      assert.equal(await evaluate(client, 'intersectPage.presentedAt'), null);
      assert.equal(await evaluate(client, 'document.getElementById("console").textContent'), '', 'nothing ran');
    });
  }
}

// Each row: what the Fetch domain does to one file's request, and what the status then says
// (one sentence with the file's name, what went wrong and what to do).
const wasmBytes = () => fs.readFileSync(path.join(pageDir, 'intersect.wasm'));
for (const row of [
  { file: 'intersect.wasm', why: 'missing (404)', says: /HTTP status 404\b.*; put the file back beside the page/,
    answer: { responseCode: 404, body: Buffer.from('File not found').toString('base64') } },
  { file: 'intersect.js', why: 'missing (404)', says: /HTTP status 404\b/,
    answer: { responseCode: 404, body: Buffer.from('File not found').toString('base64') } },
  { file: 'intersect.wasm', why: 'refused by a failing server (503)', says: /HTTP status 503\b.*try again later/,
    answer: { responseCode: 503, body: '' } },
  { file: 'intersect.wasm', why: 'cut off short of its length', says: () => new RegExp(`it arrived incomplete \\(98 of ${Math.round(wasmBytes().length / 1024)} KiB\\); reload the page`),
    answer: () => ({ responseCode: 200, body: wasmBytes().subarray(0, 100000).toString('base64'),
      responseHeaders: [{ name: 'Content-Type', value: 'application/wasm' },
        { name: 'Content-Length', value: String(wasmBytes().length) }] }) },
  { file: 'intersect.wasm', why: 'cut off, with no length given', says: /it arrived incomplete or damaged \(98 KiB/,
    answer: () => ({ responseCode: 200, body: wasmBytes().subarray(0, 100000).toString('base64'),
      responseHeaders: [{ name: 'Content-Type', value: 'application/wasm' }] }) },
  { file: 'intersect.js', why: 'cut off, with no length given', says: /it arrived incomplete or damaged \(29 KiB/,
    answer: () => ({ responseCode: 200, body: fs.readFileSync(path.join(pageDir, 'intersect.js')).subarray(0, 30000).toString('base64'),
      responseHeaders: [{ name: 'Content-Type', value: 'text/javascript' }] }) },
  { file: 'intersect.wasm', why: 'lost with a reset connection', says: /there is no connection to the server.*reload the page/,
    fail: 'ConnectionReset' },
  { file: 'intersect.js', why: 'lost with no connection at all', says: /there is no connection to the server/,
    fail: 'InternetDisconnected' },
  { file: 'intersect.wasm', why: 'refused with an internal error (500)', says: /HTTP status 500\b.*try again later/,
    answer: { responseCode: 500, body: '' } },
  { file: 'intersect.wasm', why: 'redirected to itself without end', says: /redirect loop\); correct the server's redirects/,
    answer: { responseCode: 302, responseHeaders: [{ name: 'Location', value: 'intersect.wasm' }], body: '' } },
  { file: 'intersect.wasm', why: 'another program\'s valid WebAssembly', says: /a valid WebAssembly module but plot-view's, not intersect's; put intersect's own file back/,
    answer: () => ({ responseCode: 200, body: fs.readFileSync(path.join(pageDir, 'plot-view.wasm')).toString('base64'),
      responseHeaders: [{ name: 'Content-Type', value: 'application/wasm' }] }) },
  { file: 'intersect.js', why: 'a loader without the line that names its program', says: /it is JavaScript without the name of its program \(another program's, or an older build's\); put intersect's own file back/,
    answer: () => ({ responseCode: 200, body: Buffer.from(fs.readFileSync(path.join(pageDir, 'intersect.js'), 'latin1')
      .replace(/window\.intersectScript = .*\n$/, ''), 'latin1').toString('base64'),
      responseHeaders: [{ name: 'Content-Type', value: 'text/javascript' }] }) },
  { file: 'intersect.wasm', why: 'answered by an HTML error page', says: /a web page \(HTML\) in its place.*; put the file back beside the page/,
    answer: { responseCode: 200, body: Buffer.from('<!DOCTYPE html><title>Not here</title><p>Try our home page.').toString('base64'),
      responseHeaders: [{ name: 'Content-Type', value: 'text/html' }] } },
  { file: 'intersect.js', why: 'answered by an HTML page without its type', says: /a web page \(HTML\) in its place/,
    answer: { responseCode: 200, body: Buffer.from('\n<html><body>Moved</body></html>').toString('base64') } },
]) {
  test(`intersect: ${row.file} ${row.why}: the status says so in one sentence`, async (client, base) => {
    const paused = (e) => {
      if (row.fail) client.Fetch.failRequest({ requestId: e.requestId, errorReason: row.fail });
      else client.Fetch.fulfillRequest({ requestId: e.requestId, ...(typeof row.answer === 'function' ? row.answer() : row.answer) });
    };
    client.on('Fetch.requestPaused', paused);
    try {
      await client.Fetch.enable({ patterns: [{ urlPattern: `*/${row.file}` }] });
      await openProgram(client, base, 'intersect');
      const failure = await waitFor('the failure', 10000, () => evaluate(client, 'intersectPage.loadFailure'));
      assert.equal(await statusText(client), failure);
      assert.match(failure, new RegExp(`^The page could not load ${row.file.replace('.', '\\.')}: `));
      assert.match(failure, typeof row.says === 'function' ? row.says() : row.says);
      assert.match(failure, /^[^]*[^.]\.$/, 'one sentence, ended by a full stop');
      assert.doesNotMatch(failure.slice(0, -1), /[.!?]\s/, 'one sentence');
      assert.doesNotMatch(failure, /Aborted|RuntimeError|CompileError|ASSERTIONS/);
      assert.equal(await evaluate(client, 'intersectPage.presentedAt'), null);
      await assertAccessible(client, `the page that could not load ${row.file}`);
    } finally {
      await client.Fetch.disable();
      client.removeListener('Fetch.requestPaused', paused);
    }
  });
}

// A server of the page files that misbehaves for one file, where the Fetch domain cannot:
// `answer(response, bytes)` answers that file's requests.
async function startHostileServer(directory, file, answer) {
  const server = http.createServer((request, response) => {
    const name = path.basename(decodeURIComponent(new URL(request.url, 'http://x').pathname)) || 'index.html';
    const where = path.join(directory, name);
    if (!fs.existsSync(where)) { response.writeHead(404); response.end(); return; }
    const bytes = fs.readFileSync(where);
    const type = { '.html': 'text/html', '.js': 'text/javascript', '.wasm': 'application/wasm', '.css': 'text/css' };
    const headers = { 'Content-Type': type[path.extname(name)] || 'application/octet-stream',
      'Content-Length': bytes.length, 'Cache-Control': 'no-store' };
    if (name === file) answer(response, bytes, headers);
    else response.writeHead(200, headers).end(bytes);
  });
  await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve));
  return server;
}

for (const row of [
  // The whole length announced, a part sent, then nothing more on an open connection: the
  // page gives up after its time without progress (shortened here).
  { why: 'a transfer that stops half way, its length announced', stallMs: 1500,
    answer: (response, bytes, headers) => response.writeHead(200, headers).write(bytes.subarray(0, 100000)),
    says: () => `nothing more of it has arrived for 2 s (98 of ${Math.round(wasmBytes().length / 1024)} KiB so far); ` +
      'check that the server is still running (scripts/web.sh) and the network is up, then reload the page.' },
  { why: 'a server that answers nothing at all', stallMs: 1500, answer: () => {},
    says: () => 'nothing of it has arrived for 2 s (0 KiB so far); check that the server is still running' },
  { why: 'marked as gzip but sent as it is',
    answer: (response, bytes, headers) => response.writeHead(200, { ...headers, 'Content-Encoding': 'gzip' }).end(bytes),
    says: () => 'the server marks it as compressed (Content-Encoding: gzip) but its bytes are not; serve the file without that header' },
]) {
  test(`intersect: intersect.wasm ${row.why}: the status says so`, async (client) => {
    const server = await startHostileServer(pageDir, 'intersect.wasm', row.answer);
    const { identifier } = await client.Page.addScriptToEvaluateOnNewDocument({
      source: row.stallMs ? `window.intersectStallMs = ${row.stallMs};` : '' });
    try {
      await openProgram(client, `http://127.0.0.1:${server.address().port}/`, 'intersect');
      const failure = await waitFor('the failure', 8000, () => evaluate(client, 'intersectPage.loadFailure'));
      assert.ok(failure.startsWith('The page could not load intersect.wasm: ' + row.says()), failure);
      assert.equal(await statusText(client), failure);
    } finally {
      await client.Page.removeScriptToEvaluateOnNewDocument({ identifier });
      server.closeAllConnections();
      server.close();
    }
  });
}

// page.js itself missing or refused: the page's own HTML says what is missing.
for (const row of [
  { why: 'missing (404)', answer: { responseCode: 404, body: Buffer.from('File not found').toString('base64') } },
  { why: 'served as text/plain with nosniff', answer: () => ({ responseCode: 200,
    body: fs.readFileSync(path.join(pageDir, 'page.js')).toString('base64'),
    responseHeaders: [{ name: 'Content-Type', value: 'text/plain' }, { name: 'X-Content-Type-Options', value: 'nosniff' }] }) },
]) {
  test(`intersect-plot: page.js ${row.why}: the page says that page.js is missing or refused`, async (client, base) => {
    const paused = (e) => client.Fetch.fulfillRequest({ requestId: e.requestId,
      ...(typeof row.answer === 'function' ? row.answer() : row.answer) });
    client.on('Fetch.requestPaused', paused);
    try {
      await client.Fetch.enable({ patterns: [{ urlPattern: '*/page.js' }] });
      await openProgram(client, base, 'intersect-plot');
      await sleep(300);
      assert.equal(await evaluate(client, 'typeof intersectPage'), 'undefined', 'page.js did not run');
      const status = await statusText(client);
      assert.match(status, /^The page is waiting for its script, page\.js; if this stays, page\.js is missing or the server refuses it: put it back beside the page, or build the pages again/);
      assert.ok(await evaluate(client, `document.getElementById('status').checkVisibility()`), 'the sentence is shown');
      assert.ok(await evaluate(client, `document.getElementById('plot-preview').checkVisibility() === false`), 'no preview');
    } finally {
      await client.Fetch.disable();
      client.removeListener('Fetch.requestPaused', paused);
    }
  });
}

// On a slow network the status tells how far the loading has come, then that it draws.
test('intersect: on a slow network the status shows how far the files have come, then the drawing', async (client, base) => {
  const { identifier } = await client.Page.addScriptToEvaluateOnNewDocument({ source: `window.statusSeen = [];
    document.addEventListener('DOMContentLoaded', () => {
      const status = document.getElementById('status');
      new MutationObserver(() => statusSeen.push(status.textContent))
        .observe(status, { childList: true, characterData: true, subtree: true });
    });` });
  try {
    await client.Network.emulateNetworkConditions({
      offline: false, latency: 400, downloadThroughput: 50 * 1024, uploadThroughput: 50 * 1024 });
    await openProgram(client, base, 'intersect');
    await waitFor('the loading under way', 5000, async () => /\((?:[1-9]|[1-9]\d) %\)/.test(await statusText(client)));
    assert.ok(await evaluate(client, `!document.getElementById('progress').hidden`), 'the progress bar is shown');
    await assertAccessible(client, 'the page while it loads');
    await waitFor('the picture', 15000, () => evaluate(client, 'intersectPage.waiting'));
    const seen = await evaluate(client, 'statusSeen');
    const total = fs.statSync(path.join(pageDir, 'intersect.wasm')).size + fs.statSync(path.join(pageDir, 'intersect.js')).size;
    const loading = seen.map((t) => /^Loading intersect: (\d+) of (\d+) KiB \((\d+) %\)\.$/.exec(t)).filter(Boolean);
    assert.ok(loading.length >= 5, `the loading shown ${loading.length} times: ${seen.join(' | ')}`);
    for (const [i, m] of loading.entries()) {
      assert.equal(Number(m[2]), Math.round(total / 1024), 'the sizes of both files together');
      if (i > 0) assert.ok(Number(m[3]) >= Number(loading[i - 1][3]), 'the share never goes back');
    }
    assert.ok(loading.some((m) => Number(m[3]) > 0 && Number(m[3]) < 100), 'a share between 0 and 100 %');
    const drawing = seen.indexOf('intersect is drawing.');
    assert.ok(drawing > seen.lastIndexOf(loading[loading.length - 1][0]), `"is drawing" after the loading: ${seen.join(' | ')}`);
    assert.ok(await evaluate(client, `document.getElementById('progress').hidden`), 'the progress bar is gone');
  } finally {
    await client.Network.emulateNetworkConditions({ offline: false, latency: 0, downloadThroughput: -1, uploadThroughput: -1 });
    await client.Page.removeScriptToEvaluateOnNewDocument({ identifier });
  }
});

// A request held back: the page says it is still loading until the file is there, then draws.
test('intersect: while intersect.wasm is held back the status says it loads, then the picture comes', async (client, base) => {
  const held = [];
  const paused = (e) => held.push(e.requestId);
  client.on('Fetch.requestPaused', paused);
  try {
    await client.Fetch.enable({ patterns: [{ urlPattern: '*/intersect.wasm' }] });
    await openProgram(client, base, 'intersect');
    await waitFor('the held request', 5000, () => held.length > 0);
    await sleep(1000);
    assert.match(await statusText(client), /^Loading intersect: \d+ KiB\.$|^Loading intersect: waiting for the server\.$/);
    assert.equal(await evaluate(client, 'intersectPage.presentedAt'), null);
    await client.Fetch.continueRequest({ requestId: held[0] });
    await waitPicture(client);
    assertSamePicture(await canvasPixels(client));
  } finally {
    await client.Fetch.disable();
    client.removeListener('Fetch.requestPaused', paused);
  }
});

test('intersect: with JavaScript off the page says what it needs', async (client, base) => {
  await client.Emulation.setScriptExecutionDisabled({ value: true });
  try {
    await openProgram(client, base, 'intersect');
    const text = await evaluate(client, 'document.body.innerText');
    assert.match(text, /needs JavaScript: allow JavaScript for this page and reload it\./);
    assert.equal(await evaluate(client, `getComputedStyle(document.getElementById('status')).display`), 'none',
      'no status that says it waits for its script');
    assert.equal(await evaluate(client, `getComputedStyle(document.getElementById('screen')).display`), 'none',
      'no empty picture');
  } finally {
    await client.Emulation.setScriptExecutionDisabled({ value: false });
  }
});

// ---- The keyboard ----

// Records each key event as the page left it: where it went and whether the page took it
// from the browser (its default prevented).
const recordKeys = (client) => evaluate(client, `window.keysSeen = [];
  window.addEventListener('keydown', (e) => keysSeen.push({ key: e.key, target: e.target.id || e.target.tagName,
    prevented: e.defaultPrevented }));`);
const focused = (client) => evaluate(client, 'document.activeElement.id || document.activeElement.tagName');
const tab = { key: 'Tab', code: 'Tab', windowsVirtualKeyCode: 9 };
const shiftTab = { ...tab, modifiers: 8 };
const space = { key: ' ', code: 'Space', windowsVirtualKeyCode: 32, text: ' ' };

// The whole path with the keyboard alone: from the field to the button and back, out to the
// console area and the picture and in again, the name sent with the button (Enter or
// Space), then out of the picture to the console area and back; nothing is trapped.
for (const sendKey of ['enter', 'space']) {
  test(`intersect-plot: the keyboard reaches every control, and ${sendKey === 'enter' ? 'Enter' : 'Space'} presses the button`,
    async (client, base) => {
      await openProgram(client, base, 'intersect-plot');
      await waitFor('the prompt', 10000, () => evaluate(client, `document.activeElement === document.getElementById('line')`));
      await recordKeys(client);
      await client.Input.insertText({ text: 'keys.plt' });
      await press(client, tab);
      assert.equal(await focused(client), 'line-send', 'Tab from the field');
      await press(client, shiftTab);
      assert.equal(await focused(client), 'line', 'Shift+Tab from the button');
      await press(client, shiftTab);
      assert.equal(await focused(client), 'console', 'Shift+Tab from the field');
      await press(client, keys.a);
      await press(client, shiftTab);
      assert.equal(await focused(client), 'screen', 'Shift+Tab from the console area');
      await press(client, keys.a); // the program asks for a line: the key is the browser's
      await press(client, tab);
      await press(client, tab);
      assert.equal(await focused(client), 'line', 'Tab back into the field');
      await press(client, tab);
      await assertAccessible(client, 'intersect-plot at its prompt, the button focused');
      await press(client, sendKey === 'enter' ? keys.enter : space);
      await waitPicture(client);
      assert.equal(await evaluate(client, 'intersectPage.plotName'), 'keys.plt');
      assert.equal(await focused(client), 'screen', 'the picture has the focus');
      await press(client, tab);
      assert.equal(await focused(client), 'console', 'Tab from the picture');
      await press(client, keys.a);
      await sleep(150);
      assert.equal((await state(client)).exitStatus, null, 'a key in the console area does not end the program');
      await press(client, shiftTab);
      assert.equal(await focused(client), 'screen', 'Shift+Tab back to the picture');
      await press(client, keys.a);
      assert.equal((await waitExit(client)).exitStatus, 0);
      const seen = await evaluate(client, 'keysSeen');
      const taken = seen.filter((k) => k.prevented);
      assert.deepEqual(taken, [{ key: 'a', target: 'screen', prevented: true }],
        `only the last key on the picture goes to the program: ${JSON.stringify(seen)}`);
      assert.equal(seen.filter((k) => k.key === 'Tab').length, 9, 'every Tab was seen');
    });
}

// Reload keys stay the browser's while the program waits (headless Chromium carries out no
// browser shortcut, so the test sees the page leave the key alone and the program go on).
for (const row of [
  { name: 'F5', key: { key: 'F5', code: 'F5', windowsVirtualKeyCode: 116 } },
  { name: 'Ctrl+R', key: { key: 'r', code: 'KeyR', windowsVirtualKeyCode: 82, modifiers: 2 } },
  { name: 'Ctrl+Shift+R', key: { key: 'R', code: 'KeyR', windowsVirtualKeyCode: 82, modifiers: 10 } },
  { name: 'Tab', key: tab },
]) {
  test(`intersect: ${row.name} during the final wait is the browser's and does not end the program`, async (client, base) => {
    await openProgram(client, base, 'intersect');
    await waitPicture(client);
    await recordKeys(client);
    await evaluate(client, `document.getElementById('screen').focus()`);
    await press(client, row.key);
    await sleep(150);
    assert.equal((await state(client)).exitStatus, null, 'the program still waits');
    assert.deepEqual(await evaluate(client, 'keysSeen.map((k) => k.prevented)'), [false]);
  });
}

// ---- Accessibility ----

test('intersect: the picture is named, and its six report lines are its description, from the program', async (client, base) => {
  await openProgram(client, base, 'intersect');
  await waitPicture(client);
  await client.DOM.enable();
  const { root } = await client.DOM.getDocument({ depth: 0 });
  const { nodeId } = await client.DOM.querySelector({ nodeId: root.nodeId, selector: '#screen' });
  const { nodes } = await client.Accessibility.getPartialAXTree({ nodeId, fetchRelatives: false });
  const canvasNode = nodes[0];
  assert.equal(canvasNode.role.value, 'image');
  assert.match(canvasNode.name.value, /two straight lines.*report of where they cross/);
  // The program's own texts, as its call log of the golden run has them.
  const drawn = fs.readFileSync(path.join(golden, 'intersect.log'), 'latin1').split('\n')
    .filter((l) => l.startsWith('text_at ')).map((l) => JSON.parse(l.replace(/^text_at -?\d+ -?\d+ /, '')));
  assert.equal(drawn.length, 6);
  assert.equal(canvasNode.description?.value, drawn.join(' ').replace(/ +/g, ' ')); // spaces run together
  assert.deepEqual(await evaluate(client, `[...document.querySelectorAll('#picture-text p')].map((p) => p.textContent)`), drawn);
  // Not a copy in the page: its own files hold none of the report's words.
  for (const file of ['intersect.html', 'intersect-plot.html', 'page.js', 'page.css']) {
    assert.ok(!fs.readFileSync(path.join(pageDir, file), 'utf8').includes('Schnittpunkt'), file);
  }
});

test('intersect: the focused picture has a visible focus ring inside its border', async (client, base) => {
  await openProgram(client, base, 'intersect');
  await waitPicture(client);
  const ring = async () => {
    const r = await evaluate(client, `(() => { const b = document.getElementById('screen').getBoundingClientRect();
      return { x: b.left + 4, y: b.top + b.height / 2 }; })()`);
    const shot = await client.Page.captureScreenshot({ format: 'png', clip: { x: r.x, y: r.y, width: 1, height: 1, scale: 1 } });
    const png = PNG.sync.read(Buffer.from(shot.data, 'base64'));
    return [png.data[0], png.data[1], png.data[2]];
  };
  await evaluate(client, `document.getElementById('screen').focus()`);
  const focusedColour = await ring();
  await evaluate(client, `document.getElementById('console').focus()`);
  const blurredColour = await ring();
  assert.deepEqual(blurredColour, [0, 0, 0], 'the border without the focus');
  assert.ok(focusedColour.reduce((a, b) => a + b, 0) > 3 * 128, `the ring is light: ${focusedColour}`);
});

for (const file of ['index.html', 'intersect.html', 'intersect-plot.html']) {
  test(`${file}: one h1, and axe-core finds nothing serious`, async (client, base) => {
    await navigate(client, base + file);
    assert.equal(await evaluate(client, `document.querySelectorAll('h1').length`), 1);
    await assertAccessible(client, file);
    if (file === 'index.html') return;
    if (file === 'intersect-plot.html') {
      await waitFor('the prompt', 10000, () => evaluate(client, `!document.getElementById('line').disabled`));
      await assertAccessible(client, `${file} at its prompt`);
      await client.Input.insertText({ text: 'axe.plt' });
      await press(client, keys.enter);
    }
    await waitPicture(client);
    await assertAccessible(client, `${file} waiting for its key`);
    await press(client, keys.enter);
    await waitExit(client);
    if (file === 'intersect-plot.html') {
      await waitFor('the download link', 5000, () => evaluate(client, `!document.getElementById('download').hidden`));
    }
    await assertAccessible(client, `${file} after the end`);
  });
}

// ---- Printing, touch, the policy, the licences ----

// The page printed on the paper given (inches), as Chromium's print dialogue does with its
// default settings: the number of pages, and the ink's box on the first in millimetres
// from the paper's top left corner (poppler's pdftoppm at 100 dpi).
async function printed(client, paper) {
  const { data } = await client.Page.printToPDF({ paperWidth: paper[0], paperHeight: paper[1] });
  const pdf = Buffer.from(data, 'base64');
  const count = /\/Type\s*\/Pages\b[^]*?\/Count\s+(\d+)/.exec(pdf.toString('latin1'));
  const pages = count ? Number(count[1]) : pdf.toString('latin1').match(/\/Type\s*\/Page\b(?!s)/g).length;
  const dir = temporaryDirectory('intersect-print-');
  fs.writeFileSync(path.join(dir, 'print.pdf'), pdf);
  execFileSync('pdftoppm', ['-r', '100', '-png', '-singlefile', '-f', '1', path.join(dir, 'print.pdf'), path.join(dir, 'page')]);
  const png = PNG.sync.read(fs.readFileSync(path.join(dir, 'page.png')));
  let left = Infinity, top = Infinity, right = -1, bottom = -1;
  for (let y = 0; y < png.height; ++y) {
    for (let x = 0; x < png.width; ++x) {
      const at = (y * png.width + x) * 4;
      if (Math.min(png.data[at], png.data[at + 1], png.data[at + 2]) < 200) {
        left = Math.min(left, x); right = Math.max(right, x + 1); top = Math.min(top, y); bottom = Math.max(bottom, y + 1);
      }
    }
  }
  const mm = (pixels) => pixels * 25.4 / 100;
  return { pages, paper: [mm(png.width), mm(png.height)], ink: [mm(left), mm(top), mm(right), mm(bottom)] };
}
const printVisible = (client) => evaluate(client, `[...document.querySelectorAll('main > *, #plot-preview > *')]
  .filter((e) => e.checkVisibility()).map((e) => e.id || e.tagName.toLowerCase())`);

test('intersect-plot: printed, one page: the picture alone, then the plot alone at true size', async (client, base) => {
  try {
    await answerPrompt(client, base, 'plot.plt');
    await waitPicture(client);
    await client.Emulation.setEmulatedMedia({ media: 'print' });
    assert.deepEqual(await printVisible(client), ['screen'], 'printed before a plot exists: the picture alone');
    await client.Emulation.setEmulatedMedia({ media: '' });
    for (const paper of [[8.5, 11], [8.27, 11.69]]) assert.equal((await printed(client, paper)).pages, 1, `the picture on ${paper}`);
    await press(client, keys.enter);
    assert.equal((await waitExit(client)).exitStatus, 0);
    await waitFor('the plot drawn', 10000, () => evaluate(client, 'intersectPlotPreview.state.shown'));
    await client.Emulation.setEmulatedMedia({ media: 'print' });
    assert.deepEqual(await printVisible(client), ['plot-preview', 'plot-preview-image'], 'printed with a plot: the plot alone');
    // True size: the sheet's millimetres at 96 CSS pixels to the inch, not scaled to the paper.
    const size = await evaluate(client, `(() => { const r = document.getElementById('plot-preview-image').getBoundingClientRect();
      return [r.width, r.height]; })()`);
    const sheet = /width="([\d.]+)mm" height="([\d.]+)mm"/.exec(await evaluate(client, 'intersectPlotPreview.state.svg'));
    assert.ok(Math.abs(size[0] - sheet[1] * 96 / 25.4) < 0.5 && Math.abs(size[1] - sheet[2] * 96 / 25.4) < 0.5,
      `the plot printed ${size} CSS pixels for a sheet of ${sheet[1]} x ${sheet[2]} mm`);
    await client.Emulation.setEmulatedMedia({ media: '' });
    // On Letter and on A4, one landscape page, the frame (the SVG's first polyline) at 100 %
    // and centred on the paper, within 1 mm (the pen's width and the edge pixels of 100 dpi).
    const svg = await evaluate(client, 'intersectPlotPreview.state.svg');
    const unitsPerMm = Number(/viewBox="0 0 (\d+) /.exec(svg)[1]) / Number(sheet[1]);
    const points = /<polyline [^>]*points="([^"]+)"/.exec(svg)[1].split(' ').map((p) => p.split(',').map(Number));
    const frame = [0, 1].map((axis) => (Math.max(...points.map((p) => p[axis])) - Math.min(...points.map((p) => p[axis]))) / unitsPerMm);
    for (const paper of [[8.5, 11], [8.27, 11.69]]) {
      const page = await printed(client, paper);
      assert.equal(page.pages, 1, `the plot on ${paper}`);
      assert.ok(page.paper[0] > page.paper[1], `landscape on ${paper}: ${page.paper}`);
      const [left, top, right, bottom] = page.ink;
      for (const [axis, ink, near, far] of [[0, right - left, left, page.paper[0] - right], [1, bottom - top, top, page.paper[1] - bottom]]) {
        assert.ok(Math.abs(ink - frame[axis]) < 1, `on ${paper} the frame is ${ink.toFixed(2)} mm, not ${frame[axis].toFixed(2)} (100 %)`);
        assert.ok(Math.abs(near - far) < 1, `on ${paper} the plot is not centred: ${near.toFixed(2)} and ${far.toFixed(2)} mm`);
      }
    }
  } finally {
    await client.Emulation.setEmulatedMedia({ media: '' });
  }
});

// A phone: every control a finger can take, the field's font large enough that the
// browser does not zoom in on it, the print button's own focus ring.
test('intersect-plot: on a phone the controls are at least 24 CSS pixels tall and the field 16 px', async (client, base) => {
  try {
    await client.Emulation.setDeviceMetricsOverride({ width: 360, height: 640, deviceScaleFactor: 2, mobile: true });
    await client.Emulation.setTouchEmulationEnabled({ enabled: true, maxTouchPoints: 1 });
    await runToPreview(client, base, 'plot.plt');
    const controls = await evaluate(client, `[...document.querySelectorAll('input, button')].map((e) =>
      [e.id, e.getBoundingClientRect().height, getComputedStyle(e).fontSize])`);
    assert.equal(controls.length, 3);
    for (const [id, height] of controls) assert.ok(height >= 24, `${id} is ${height} CSS pixels tall`);
    assert.equal(controls.find(([id]) => id === 'line')[2], '16px', 'the text field\'s font');
    await evaluate(client, `document.getElementById('plot-preview-svg').focus()`);
    await press(client, tab);
    const ring = await evaluate(client, `(() => { const b = document.activeElement, c = getComputedStyle(b);
      return [b.id, b.matches(':focus-visible'), c.outlineStyle, c.outlineColor, c.outlineWidth]; })()`);
    assert.deepEqual(ring, ['plot-preview-print', true, 'solid', 'rgb(136, 204, 255)', '3px'], 'the print button\'s focus ring');
  } finally {
    await client.Emulation.setTouchEmulationEnabled({ enabled: false });
    await client.Emulation.clearDeviceMetricsOverride();
  }
});

// Served as a strict host would (scripts/web-server.py: the policy as a header, nosniff),
// both programs run to their end, the plot is drawn, and nothing breaks the policy.
test('intersect and intersect-plot: under their Content-Security-Policy, as header and meta, both run', async (client) => {
  const base = await startServer(pageDir, path.join(source, 'scripts/web-server.py'));
  const { identifier } = await client.Page.addScriptToEvaluateOnNewDocument({ source: `window.violations = [];
    document.addEventListener('securitypolicyviolation', (e) => violations.push(e.violatedDirective + ' ' + e.blockedURI));` });
  try {
    for (const file of ['index.html', 'intersect.html', 'intersect-plot.html', 'licences.html']) {
      const response = await fetch(base + file);
      const header = response.headers.get('Content-Security-Policy');
      const meta = /<meta http-equiv="Content-Security-Policy" content="([^"]+)">/.exec(await response.text());
      assert.ok(meta, `${file} states its policy`);
      assert.doesNotMatch(meta[1], /'unsafe-eval'|'unsafe-inline'|(?:^| )\*(?: |;|$)/, `${file}: a tight policy`);
      if (file.startsWith('intersect')) {
        assert.equal(header, meta[1] + "; frame-ancestors 'none'", `${file}: the server sends the page's own policy`);
        assert.match(meta[1], /(?:^|; )script-src 'self' 'wasm-unsafe-eval'(?:;|$)/);
      }
      assert.equal(response.headers.get('X-Content-Type-Options'), 'nosniff');
    }
    await openProgram(client, base, 'intersect');
    await waitPicture(client);
    assertSamePicture(await canvasPixels(client));
    await press(client, keys.enter);
    assert.equal((await waitExit(client)).exitStatus, 0);
    assert.deepEqual(await evaluate(client, 'violations'), [], 'intersect.html');
    await runToPreview(client, base, 'plot.plt');
    assert.equal(await evaluate(client, 'intersectPlotPreview.state.error'), null);
    await waitFor('the plot image decoded', 5000, () => evaluate(client,
      `document.getElementById('plot-preview-image').naturalWidth > 0`));
    assert.deepEqual(await evaluate(client, 'violations'), [], 'intersect-plot.html');
  } finally {
    await client.Page.removeScriptToEvaluateOnNewDocument({ identifier });
  }
});

// The notices of what the pages serve, each as its own text (Debian's files where they are
// installed), on a page beside them that each page links.
function normalised(text) { return text.replace(/\s+/g, ' ').trim(); }
function debianParagraph(file, heading) {
  if (!fs.existsSync(file)) return null;
  const text = fs.readFileSync(file, 'utf8');
  const at = text.indexOf(heading + '\n');
  if (at < 0) return null;
  const lines = [];
  for (const line of text.slice(at + heading.length + 1).split('\n')) {
    if (!line.startsWith(' ')) break;
    lines.push(line.trim() === '.' ? '' : line);
  }
  return lines.join('\n');
}
const notices = [
  { what: 'intersect\'s own licence', text: () => fs.readFileSync(path.join(source, 'LICENSE'), 'utf8') },
  { what: 'the Hershey Fonts\' licence and acknowledgement', text: () =>
    debianParagraph('/usr/share/doc/hershey-fonts-data/copyright', 'License: hershey-license') ??
    'The Hershey Fonts were originally created by Dr. A. V. Hershey while working at the U. S. National Bureau of Standards.' },
  { what: 'emscripten\'s MIT licence', text: () =>
    debianParagraph('/usr/share/doc/emscripten/copyright', 'License: Expat') ?? 'Copyright 2010-2022 The Emscripten Authors' },
  { what: 'emscripten\'s copyright', text: () => 'Copyright 2010-2022 The Emscripten Authors' },
  { what: 'musl\'s copyright file', text: () => fs.readFileSync('/usr/share/emscripten/system/lib/libc/musl/COPYRIGHT', 'utf8') },
  { what: 'the LLVM exception', text: () =>
    debianParagraph('/usr/share/doc/emscripten/copyright', 'License: Apache-2.0 with LLVM exception') ??
    'As an exception, if, as a result of your compiling your source code' },
  { what: 'the Apache License 2.0', text: () => fs.readFileSync('/usr/share/common-licenses/Apache-2.0', 'utf8') },
];
test('licences.html: linked from every page, with every notice that the served files need', async (client, base) => {
  for (const file of ['index.html', 'intersect.html', 'intersect-plot.html']) {
    await navigate(client, base + file);
    assert.ok(await evaluate(client, `[...document.querySelectorAll('a')].some((a) =>
      a.getAttribute('href') === 'licences.html' && a.checkVisibility())`), `${file} links the licences`);
  }
  await navigate(client, base + 'licences.html');
  assert.equal(await evaluate(client, `document.querySelectorAll('h1').length`), 1);
  const page = normalised(await evaluate(client, 'document.body.innerText'));
  for (const notice of notices) {
    // The Hershey licence's own layout is kept; its words are what counts.
    assert.ok(page.includes(normalised(notice.text().replace(/\t/g, ' '))), `licences.html holds ${notice.what}`);
  }
  // Every program file served is named with its notices.
  for (const file of fs.readdirSync(pageDir).filter((f) => /\.(?:js|wasm)$/.test(f) && !/^(?:page|plot-preview)\.js$/.test(f))) {
    assert.ok(page.includes(file) || (file.endsWith('.wasm.js') && page.includes('.wasm.js')), `licences.html names ${file}`);
  }
  await assertAccessible(client, 'licences.html');
});

// axe-core's items for review, settled: css-orientation-lock (no style sheet locks the
// orientation) finds nothing; hidden-content names only what a state of the page hides and
// another state shows, where the other checks see it (the progress bar while loading, the
// download and the preview once the plot exists).
const reviewed = (client) => evaluate(client, `axe.run(document, { runOnly: ['css-orientation-lock', 'hidden-content'] })
  .then((r) => r.violations.concat(r.incomplete).map((v) => v.id + ' ' + v.nodes.map((n) => n.target.join(' ')).join(' ')))`);
test('every page: axe-core\'s review items are only content that another checked state shows', async (client, base) => {
  for (const [file, expected] of [['index.html', []], ['licences.html', []], ['intersect.html', ['hidden-content #progress']],
    ['intersect-plot.html', ['hidden-content #progress #download #plot-preview']]]) {
    await navigate(client, base + file);
    // Loaded: intersect waits for its key, intersect-plot asks for the name.
    if (file === 'intersect.html') await waitPicture(client);
    if (file === 'intersect-plot.html') {
      await waitFor('the prompt', 10000, () => evaluate(client, `!document.getElementById('line').disabled`));
    }
    if (!(await evaluate(client, 'typeof axe === "object"'))) await evaluate(client, axeSource + ';0');
    assert.deepEqual(await reviewed(client), expected, file);
  }
  await runToPreview(client, base, 'review.plt');
  await evaluate(client, axeSource + ';0');
  assert.deepEqual(await reviewed(client), ['hidden-content #progress'], 'intersect-plot.html with its plot');
});

// ---- The software real in WebAssembly ----

// A return address costs a walk of the JavaScript stack (emscripten's offset converter reads
// it from new Error().stack); the run works one out only for a stop.
test('intersect and intersect-plot: a whole run works out no return address; a stop does', async (client, base) => {
  const { identifier } = await client.Page.addScriptToEvaluateOnNewDocument({ source: `window.stacksRead = 0;
    Error.prepareStackTrace = (error, frames) => { ++stacksRead;
      return String(error) + frames.map((f) => '\\n    at ' + f).join(''); };` });
  try {
    await openProgram(client, base, 'intersect');
    await waitPicture(client);
    await press(client, keys.enter);
    assert.equal((await waitExit(client)).exitStatus, 0);
    assert.equal(await evaluate(client, 'stacksRead'), 0, 'intersect');
    await answerPrompt(client, base, 'plot.plt');
    await waitPicture(client);
    await press(client, keys.enter);
    assert.equal((await waitExit(client)).exitStatus, 0);
    assert.equal(await evaluate(client, 'stacksRead'), 0, 'intersect-plot');
    await answerPrompt(client, base, 'LPT1');
    assert.equal((await waitExit(client)).exitStatus, 152);
    assert.ok(await evaluate(client, 'stacksRead') >= 1, 'the stop works out its code location');
  } finally {
    await client.Page.removeScriptToEvaluateOnNewDocument({ identifier });
  }
});

let passed = 0, failed = 0;
try {
  const base = await startServer(pageDir);
  const client = await startBrowser();
  // Every test loads the files afresh, so that the Fetch domain and the network emulation see them.
  await client.Network.enable();
  await client.Network.setCacheDisabled({ cacheDisabled: true });
  // The page has the focus, as in a window in front: focus rings show as a person sees them.
  await client.Emulation.setFocusEmulationEnabled({ enabled: true });
  const pageErrors = [];
  client.Runtime.exceptionThrown((e) => pageErrors.push(e.exceptionDetails.exception?.description ?? e.exceptionDetails.text));
  for (const { name, body } of tests) {
    pageErrors.length = 0;
    try {
      await withTimeout(body(client, base), 20000, name);
      assert.deepEqual(pageErrors, [], 'errors in the page');
      ++passed;
      console.log(`ok - ${name}`);
    } catch (e) {
      ++failed;
      console.log(`FAILED - ${name}\n  ${String(e.stack || e).split('\n').join('\n  ')}`);
    }
  }
  await client.close();
} catch (e) {
  ++failed;
  console.log(`FAILED - setting up the browser and the server\n  ${e.stack || e}`);
}
clearTimeout(watchdog);
stopAll();
console.log(`${passed} passed, ${failed} failed`);
process.exit(failed ? 1 : 0);
