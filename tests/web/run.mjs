// The browser tests of the web pages, in headless Chromium against the pages served on
// 127.0.0.1: the picture read back from the canvas against the golden PNG, the keys that
// end the program and those that do not, the plot as a download and in the console area,
// and a run-time stop.
//
//   node run.mjs [PAGE_DIR] [--screenshot PNG]
//
// PAGE_DIR is the web build's page directory (default build/web/page); --screenshot saves
// the intersect page, the picture drawn, as a PNG. The whole run is limited to 120 s.
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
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

const runLimitMs = 120000;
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
  if (typed) await client.Input.insertText({ text: typed });
  await press(client, keys.enter);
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

// The picture at the largest whole number of device pixels per screen pixel that fits the
// window (a 16-pixel border and an 8-pixel margin around it), never below one.
test('intersect: the canvas is shown at the largest whole-number scale that fits', async (client, base) => {
  try {
    for (const row of [
      { width: 1024, height: 768, ratio: 1, scale: 1 },
      { width: 1400, height: 1100, ratio: 1, scale: 2 },
      { width: 2000, height: 1000, ratio: 1, scale: 2 }, // the height decides
      { width: 1024, height: 768, ratio: 2, scale: 3 },  // 1984 x 1472 device pixels free
      { width: 1000, height: 768, ratio: 3, scale: 4 },  // a fraction of a CSS pixel each
      { width: 500, height: 400, ratio: 1, scale: 1 },   // too small: scale 1 all the same
    ]) {
      await client.Emulation.setDeviceMetricsOverride({
        width: row.width, height: row.height, deviceScaleFactor: row.ratio, mobile: false });
      await openProgram(client, base, 'intersect');
      await waitPicture(client);
      const shown = await evaluate(client, `(() => { const c = document.getElementById('screen');
        const r = c.getBoundingClientRect(), border = 16;
        return [(r.width - border) * devicePixelRatio, (r.height - border) * devicePixelRatio,
                getComputedStyle(c).imageRendering]; })()`);
      const what = `${row.width} x ${row.height} at ${row.ratio}`;
      assert.ok(Math.abs(shown[0] - 640 * row.scale) < 0.05 && Math.abs(shown[1] - 480 * row.scale) < 0.05,
        `${what}: ${shown[0]} x ${shown[1]} device pixels, not ${row.scale} a pixel`);
      assert.equal(shown[2], 'pixelated', what);
    }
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
  await answerPrompt(client, base, 'plot.plt');
  await waitPicture(client);
  await press(client, keys.enter);
  assert.equal((await waitExit(client)).exitStatus, 0);
  await waitFor('the plot drawn', 10000, () => evaluate(client,
    `intersectPlotPreview.state.shown || intersectPlotPreview.state.error !== null`));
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
  // The image is decoded: the browser drew the SVG, landscape as the sheet.
  await waitFor('the plot image decoded', 5000, () => evaluate(client,
    `document.getElementById('plot-preview-image').complete && document.getElementById('plot-preview-image').naturalWidth > 0`));
  const size = await evaluate(client, `(() => { const i = document.getElementById('plot-preview-image');
    return [i.naturalWidth, i.naturalHeight]; })()`);
  assert.ok(size[0] > size[1], `the sheet is landscape: ${size}`);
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
  assert.ok(end.console === prompt + goldenStream,
    `the console area holds ${end.console.length} characters, not the prompt and the ${goldenStream.length}-byte stream`);
  assert.equal(await evaluate(client, `document.getElementById('download').hidden`), true);
});

// A name that cannot be opened stops the program before anything is drawn.
for (const row of [
  { name: 'no/such/directory/plot.plt', why: 'a file in a directory that does not exist', number: 3 },
  { name: 'LPT1', why: 'the parallel port (a page has none)', number: 152 },
]) {
  test(`intersect-plot: ${row.why} stops the program with run-time error ${row.number}`, async (client, base) => {
    await answerPrompt(client, base, row.name);
    const end = await waitExit(client);
    assert.equal(end.exitStatus, row.number);
    const number = String(row.number).padStart(3, '0');
    assert.match(end.console.slice(prompt.length), new RegExp(`^Runtime error ${number} at [0-9A-F]{4}:[0-9A-F]{4}\\.\r\n$`));
    assert.equal(await evaluate(client, 'intersectPage.presentedAt'), null, 'nothing was drawn');
    assert.equal(await evaluate(client, `document.getElementById('download').hidden`), true);
  });
}

let passed = 0, failed = 0;
try {
  const base = await startServer(pageDir);
  const client = await startBrowser();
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
