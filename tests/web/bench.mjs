// The web page's first frame: the time from the navigation to the frame that shows the
// picture, in headless Chromium against the pages served on 127.0.0.1, the browser's cache
// off so that every run fetches and compiles the program anew.
//
//   node bench.mjs [PAGE_DIR] [--runs N]     (default build/web/page, 11 runs)
//
// Prints the median, the fastest and the slowest run of two times measured in the page:
// the picture put into the canvas, and the animation frame that paints it.
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { evaluate, navigate, startBrowser, startServer, stopAll, waitFor } from './browser.mjs';

const here = path.dirname(fileURLToPath(import.meta.url));
let pageDir = path.resolve(here, '../../build/web/page');
let runs = 11;
for (let i = 2; i < process.argv.length; ++i) {
  if (process.argv[i] === '--runs') runs = Number(process.argv[++i]);
  else pageDir = path.resolve(process.argv[i]);
}
if (!Number.isInteger(runs) || runs < 1 || runs > 1000) {
  console.error('bench.mjs: --runs takes a whole number from 1 to 1000');
  process.exit(2);
}

const watchdog = setTimeout(() => { console.error('bench.mjs: stopped after 300 s'); stopAll(); process.exit(1); },
  300000);

const base = await startServer(pageDir);
const client = await startBrowser();
// The cache setting takes effect only with the Network domain enabled; without it every
// load after the first would come from the cache.
await client.Network.enable();
await client.Network.setCacheDisabled({ cacheDisabled: true });
const presented = [], painted = [];
for (let run = 0; run < runs; ++run) {
  await client.Network.clearBrowserCache();
  await navigate(client, `${base}intersect.html`);
  const times = await waitFor('the first frame', 10000, () =>
    evaluate(client, 'intersectPage.firstFrameAt !== null && [intersectPage.presentedAt, intersectPage.firstFrameAt]'));
  presented.push(times[0]);
  painted.push(times[1]);
  await client.Input.dispatchKeyEvent({ type: 'keyDown', key: 'Enter', code: 'Enter', windowsVirtualKeyCode: 13, text: '\r' });
  await waitFor('the end of the program', 10000, () => evaluate(client, 'intersectPage.exitStatus !== null'));
}
await client.close();
clearTimeout(watchdog);
stopAll();

function summary(label, values) {
  const sorted = [...values].sort((a, b) => a - b);
  const median = sorted[Math.floor(sorted.length / 2)];
  console.log(`${label}: median ${median.toFixed(1)} ms, fastest ${sorted[0].toFixed(1)} ms, ` +
    `slowest ${sorted[sorted.length - 1].toFixed(1)} ms (${values.length} runs)`);
  return median;
}
summary('navigation to the picture in the canvas', presented);
const median = summary('navigation to the first frame with the picture', painted);
console.log(`first-frame target 300 ms: ${median < 300 ? 'met' : 'missed'}`);
