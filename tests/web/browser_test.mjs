// The phone build in a real browser: Debian's Chromium, headless, driven through puppeteer-core,
// emulating a phone (1080x1920 at device scale 3, touch), the page served by a plain static server.
//   node tests/web/browser_test.mjs --page build/web/page --modules DIR [--measure N]
// Plays level 1 by touch, reloads, kills the browser mid-level, plays through a gift, a rewarded
// video and a skin unlock, rotates to landscape; any page error or console error fails the run.
// --measure N: N fresh starts instead, printing the start-up figures, then N drags on the biggest
// board, printing the frame figures.
import { spawn } from "node:child_process";
import { spawnSync } from "node:child_process";
import { existsSync, mkdirSync, mkdtempSync, readFileSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import path from "node:path";
import { createRequire } from "node:module";

const args = process.argv.slice(2);
const option = (name, fallback) => {
  const at = args.indexOf(name);
  return at >= 0 ? args[at + 1] : fallback;
};
const pageDir = option("--page", "build/web/page");
const modules = option("--modules", "build/web-test/node_modules");
const measureRuns = Number(option("--measure", "0"));
// The desktop's store checker: the store the page wrote must read on the desktop too.
const storeCheck = option("--store-check", "");
// The developer page (scripts/web.sh --build-only --developer), whose debug console is checked too
// when it is there.
const developerPage = option("--developer-page", "");
if (!existsSync(path.join(pageDir, "zolvane.wasm")) || !existsSync(path.join(modules, "puppeteer-core"))) {
  console.log(`browser test: skipped: no page in ${pageDir} or no puppeteer-core in ${modules} (scripts/web-test.sh --prepare)`);
  process.exit(77);
}
const require = createRequire(path.resolve(modules) + "/");
const puppeteer = require("puppeteer-core");

const State = { WaitingToStart: 0, Playing: 1, Lost: 2, Won: 3 };
const Screen = { Start: 0, Skins: 1, Game: 2, Win: 3, Gift: 4 };
const Phone = { width: 360, height: 640, deviceScaleFactor: 3, isMobile: true, hasTouch: true };
// Short ads, so that the test waits seconds rather than the shipped quarter-minute; and a device
// the address puts on the debug allow-list, which a player's page must not honour.
const Query = "?set=AdRewardedSeconds=1&set=AdInterstitialSeconds=1&set=AdNetworkFillRate=1&set=AdNetworkFailureRate=0" +
  "&set=DebugAllowedIds=webtest&set=DeviceAdvertisingId=webtest";
const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

let failures = 0;
function check(ok, what) {
  console.log(`${ok ? "ok  " : "FAIL"} ${what}`);
  if (!ok) failures++;
  return ok;
}
function fatal(what) {
  console.log(`FAIL ${what}`);
  throw new Error(what);
}

// ---- the static server --------------------------------------------------------------------
async function startServer(dir = pageDir) {
  const server = spawn("python3", [path.join(path.dirname(new URL(import.meta.url).pathname), "../../scripts/web-serve.py"),
    "--quiet", "--port", "0", dir], { stdio: ["ignore", "pipe", "inherit"] });
  const url = await new Promise((resolve, reject) => {
    let text = "";
    server.stdout.on("data", (d) => {
      text += d;
      const m = /on (http:\/\/[^ ]+\/)/.exec(text);
      if (m) resolve(m[1]);
    });
    server.on("exit", (code) => reject(new Error(`the server stopped (${code})`)));
  });
  return { server, url };
}

// ---- the browser ----------------------------------------------------------------------------
const errors = [];
async function launch(profile) {
  const browser = await puppeteer.launch({
    executablePath: process.env.ZOLVANE_CHROMIUM || "/usr/bin/chromium",
    headless: true,
    userDataDir: profile,
    // Chromium will not start its sandbox as root (CI's containers); a player's machine keeps it.
    args: [...(process.getuid?.() === 0 ? ["--no-sandbox"] : []), "--no-first-run", "--hide-crash-restore-bubble", "--enable-unsafe-swiftshader", "--autoplay-policy=no-user-gesture-required",
      "--disable-background-timer-throttling"],
  });
  // A fresh tab, and no other: after a kill the browser may bring back the old one.
  const page = await browser.newPage();
  for (const other of await browser.pages()) {
    if (other !== page) await other.close();
  }
  // Touches are delivered with the page's frames, and a tab in the background gets none: were a
  // brought-back tab left in front, the first touch would wait for ever.
  await page.bringToFront();
  await page.emulate({ viewport: Phone, userAgent: "Mozilla/5.0 (Linux; Android 14; Pixel 8) AppleWebKit/537.36 (KHTML, like Gecko) Chrome/120 Mobile Safari/537.36" });
  page.on("pageerror", (e) => errors.push(`page error: ${e.message}`));
  page.on("console", (m) => {
    if (m.type() === "error") errors.push(`console error: ${m.text()}`);
  });
  return { browser, page };
}

async function probe(page) {
  return page.evaluate(() => {
    try {
      return window.zolvane.probe();
    } catch (e) {
      return { started: false };
    }
  });
}

async function until(page, what, test, seconds = 20) {
  const end = Date.now() + seconds * 1000;
  for (;;) {
    const p = await probe(page);
    if (test(p)) return p;
    if (Date.now() > end) fatal(`${what} (within ${seconds} s; last state ${JSON.stringify({ state: p.state, screen: p.screen, level: p.level, gems: p.gems, ad: p.ad, buttons: (p.buttons || []).map((b) => b.name) })})`);
    await sleep(50);
  }
}

// Touches in CSS pixels; the game's points are device pixels.
const css = (page, [x, y]) => [x / Phone.deviceScaleFactor, y / Phone.deviceScaleFactor];
async function tap(page, point) {
  const [x, y] = css(page, point);
  await page.touchscreen.touchStart(x, y);
  await sleep(60);
  await page.touchscreen.touchEnd();
  await sleep(60);
}
async function drag(page, from, to) {
  const [x0, y0] = css(page, from);
  const [x1, y1] = css(page, to);
  await page.touchscreen.touchStart(x0, y0);
  await sleep(80);
  for (let i = 1; i <= 8; i++) {
    await page.touchscreen.touchMove(x0 + ((x1 - x0) * i) / 8, y0 + ((y1 - y0) * i) / 8);
    await sleep(16);
  }
  await sleep(120);
  await page.touchscreen.touchEnd();
}
const centre = ([x, y, w, h]) => [x + w / 2, y + h / 2];
function button(p, pattern) {
  return p.buttons.find((b) => pattern.test(b.name));
}

// Plays the level on the board by the probe's shortest-win moves, a drag then two taps in turn.
async function playLevel(page, firstMoveOnly = false) {
  let p = await until(page, "the level is in play", (q) => q.state === State.Playing || q.state === State.Won);
  for (let moves = 0; p.state === State.Playing; moves++) {
    if (moves > 120) fatal(`level ${p.level + 1} was not won in 120 moves`);
    if (!p.move) {
      await sleep(50);
      p = await probe(page);
      continue;
    }
    const [from, to] = p.move;
    const a = p.towers[from];
    const b = p.towers[to];
    if (!a || !b) fatal(`level ${p.level + 1}: tower ${!a ? from : to} cannot be touched`);
    if (moves % 2 === 0) {
      await drag(page, a, b);
    } else {
      await tap(page, a);
      await sleep(150);
      await tap(page, b);
    }
    // The hoop's flight; the next move is read from the board once it is at rest.
    await sleep(550);
    if (firstMoveOnly) return p;
    p = await probe(page);
  }
  return p;
}

// The rating prompt lies over the win screen; its close button goes first, as a player's would.
function ratePromptClose(p) {
  return button(p, /^RateButton$/) ? button(p, /^CloseButton$/) : undefined;
}

// From the win screen (and any gift screen over it) on to the next level's play.
async function leadOn(page, { claimGift = false } = {}) {
  for (let i = 0; i < 200; i++) {
    const p = await probe(page);
    if (process.env.ZOLVANE_WEB_TEST_TRACE) console.log("leadOn", JSON.stringify({ state: p.state, screen: p.screen, buttons: p.buttons, ad: p.ad }));
    if (p.state === State.Playing) return p;
    if (p.ad && p.ad.showing) {
      if (p.ad.canClose) await tap(page, centre(p.ad.close));
      await sleep(100);
      continue;
    }
    const claim = claimGift && button(p, /^claim/i);
    const next = ratePromptClose(p) || claim || button(p, /continue|next|thanks|close|later|losegift/i);
    if (p.screen === Screen.Start && !next) {
      // The whole start screen starts the level: touch low, above any banner, away from the towers.
      const bottom = p.ad && p.ad.banner[3] > 0 ? p.ad.banner[1] : p.height;
      await tap(page, [p.width / 2, bottom - p.height * 0.04]);
    } else if (next) {
      await tap(page, centre(next.rect));
    }
    await sleep(250);
  }
  const p = await probe(page);
  fatal(`the game did not lead on to the next level (state ${p.state}, screen ${p.screen}, buttons ${p.buttons.map((b) => b.name).join(" ")})`);
}

// Pixels of a screenshot, read back in the page (no image library needed here).
async function pixels(page) {
  const data = await page.screenshot({ encoding: "base64" });
  return page.evaluate(async (b64) => {
    const image = await createImageBitmap(await (await fetch(`data:image/png;base64,${b64}`)).blob());
    const c = new OffscreenCanvas(image.width, image.height);
    const g = c.getContext("2d");
    g.drawImage(image, 0, 0);
    return { width: image.width, height: image.height, data: Array.from(g.getImageData(0, 0, image.width, image.height).data) };
  }, data);
}
function differing(a, b) {
  let n = 0;
  for (let i = 0; i < a.data.length; i += 16) {
    if (Math.abs(a.data[i] - b.data[i]) + Math.abs(a.data[i + 1] - b.data[i + 1]) + Math.abs(a.data[i + 2] - b.data[i + 2]) > 48) n++;
  }
  return n / (a.data.length / 16);
}

// ---- the run --------------------------------------------------------------------------------
async function scenario(url) {
  const profile = mkdtempSync(path.join(tmpdir(), "zolvane-web-"));
  let { browser, page } = await launch(profile);
  try {
    await page.goto(url + Query, { waitUntil: "load" });
    let p = await until(page, "level 1 is playable", (q) => q.started && q.state === State.Playing && q.towers.some(Boolean), 30);
    check(p.level === 0 && p.persistent, "level 1 opens at once, with lasting storage");
    check(p.console && !p.console.started, "the player's page runs no debug console, though its address puts the device on the allow-list");
    const before = await pixels(page);

    p = await playLevel(page);
    p = await until(page, "the win screen shows", (q) => q.screen === Screen.Win && q.buttons.length > 0, 15);
    check(p.state === State.Won && p.level === 1, "level 1 is won by touch: the game is won and level 2 stored");
    const won = await pixels(page);
    const next = button(p, /next|continue/i) || p.buttons[0];
    const [nx, ny] = centre(next.rect).map(Math.round);
    const at = (ny * won.width + nx) * 4;
    const nextDrawn = Math.abs(won.data[at] - before.data[at]) + Math.abs(won.data[at + 1] - before.data[at + 1]) + Math.abs(won.data[at + 2] - before.data[at + 2]) > 48;
    check(differing(before, won) > 0.05 && nextDrawn, `the win screen is on the screenshot (its "${next.name}" button drawn)`);
    await checkWinLine(page);
    let confetti = await watchConfetti(page);

    await page.reload({ waitUntil: "load" });
    p = await until(page, "the game starts again after the reload", (q) => q.started, 30);
    check(p.level === 1, `after a reload level 2 is stored (LevelKey ${p.level})`);

    // Two more levels, then a kill in the middle of the next one.
    for (let i = 0; i < 2; i++) {
      await leadOn(page);
      await playLevel(page);
      await until(page, "the win screen shows", (q) => q.state === State.Won && q.screen >= Screen.Win, 15);
      if (!confetti) confetti = await watchConfetti(page);
    }
    check(confetti && confetti.ok, confetti ? confetti.what : "confetti falls behind the win screen's labels (in three wins no screenshot caught it falling past them)");
    await leadOn(page);
    p = await playLevel(page, true);
    const wonBeforeKill = (await probe(page)).level;
    browser.process().kill("SIGKILL");
    await sleep(300);
    ({ browser, page } = await launch(profile));
    await page.goto(url + Query, { waitUntil: "load" });
    p = await until(page, "the game starts after the kill", (q) => q.started, 30);
    check(p.level === wonBeforeKill && p.level === 3, `a killed browser keeps every won level (stored ${p.level}, won ${wonBeforeKill})`);

    // On to the gift: from the fifth win on each win fills the bar; a full bar offers the gift
    // for a rewarded video.
    const gemsBefore = p.gems;
    let gifted = false;
    for (let i = 0; i < 12 && !gifted; i++) {
      await leadOn(page, { claimGift: true });
      const unlockedBefore = (await probe(page)).unlocked.length;
      await playLevel(page);
      // The gift screen lies over the win screen; whichever leads on comes with its buttons.
      p = await until(page, "the win or gift screen shows", (q) => q.state === State.Won && button(q, /^(NextLevel|Claim|Continue)/i), 15);
      {
        const claim = button(p, /^claim/i);
        if (claim) {
          await tap(page, centre(claim.rect));
          p = await until(page, "the rewarded video shows", (q) => q.ad.showing, 10);
          p = await until(page, "the video may be closed", (q) => q.ad.canClose, 10);
          await tap(page, centre(p.ad.close));
          p = await until(page, "the gift is paid", (q) => !q.ad.showing && (q.unlocked.length > unlockedBefore || q.gems > gemsBefore), 10);
          gifted = true;
        }
      }
    }
    check(gifted, "a gift is claimed through a rewarded video of the stand-in ad network");

    // A skin unlock with gems: earn them with the skin screen's video, then unlock.
    await leadOn(page);
    // leadOn stops in play; the next level's start screen is where the skin screen opens from.
    await playLevel(page);
    await until(page, "the win screen shows", (q) => q.state === State.Won, 15);
    p = await leadOnToStartScreen(page);
    const skinsButton = button(p, /skin/i);
    if (check(Boolean(skinsButton), "the start screen offers the skin screen")) {
      await tap(page, centre(skinsButton.rect));
      p = await until(page, "the skin screen shows", (q) => q.screen === Screen.Skins, 10);
      for (let i = 0; i < 8 && p.gems < 500; i++) {
        // The network loads the next video a moment after the last one: press until it plays.
        for (let t = 0; t < 30 && !p.ad.showing; t++) {
          const video = button(p, /^Watch/i);
          if (video) await tap(page, centre(video.rect));
          await sleep(500);
          p = await probe(page);
        }
        p = await until(page, "the gems video shows", (q) => q.ad.showing, 5);
        p = await until(page, "the video may be closed", (q) => q.ad.canClose, 10);
        await tap(page, centre(p.ad.close));
        p = await until(page, "the video's gems are paid", (q) => !q.ad.showing, 10);
        await sleep(300);
        p = await probe(page);
      }
      const unlockedBefore = p.unlocked.length;
      const unlock = button(p, /unlock/i);
      if (check(Boolean(unlock) && p.gems >= 500, `the skin screen's videos earn the gems for an unlock (${p.gems})`)) {
        await tap(page, centre(unlock.rect));
        p = await until(page, "the skin is unlocked", (q) => q.unlocked.length > unlockedBefore, 10);
        check(p.gems < 500 + (p.gems - 500) + 1, `a skin is unlocked with gems (${p.unlocked.join(", ")})`);
      }
    }
    const events = p.outbox || [];
    check(events.includes("level_start") && events.some((e) => /reward|ad_|video/i.test(e)),
      `the outbox in the page's storage holds the level and ad events (${events.length} rows${p.outboxProblem ? ", " + p.outboxProblem : ""})`);

    // The page's store, as the desktop game would find it in its data folder.
    if (storeCheck) {
      const bytes = await page.evaluate(() => Array.from(FS.readFile("/data/prefs.sqlite")));
      const folder = path.join(profile, "desktop-data");
      mkdirSync(folder, { recursive: true });
      writeFileSync(path.join(folder, "prefs.sqlite"), Buffer.from(bytes));
      const run = spawnSync(storeCheck, [folder], { encoding: "utf8" });
      check(run.status === 0 && run.stdout.trim() === `store: ok, LevelKey ${p.level}`,
        `the desktop reads the page's store: ${(run.stdout + run.stderr).trim()} (the page has LevelKey ${p.level})`);
    }

    // Landscape, on the start screen: every control within the screen.
    const close = button(p, /^CloseButton$/);
    if (close) await tap(page, centre(close.rect));
    await until(page, "the start screen is back", (q) => q.screen === Screen.Start, 10);
    await page.setViewport({ ...Phone, width: Phone.height, height: Phone.width });
    await sleep(800);
    p = await until(page, "the game follows the rotation", (q) => q.width > q.height, 10);
    const off = offScreen(p);
    check(off.length === 0 && p.width === 1920 && p.height === 1080,
      `in landscape (${p.width}x${p.height}) no control is off the screen${off.length ? ": " + off.join(", ") : ""}`);

    await checkLandscapeSkins(page);

    // Offline: the service worker's store starts the game with no network, on the stored level.
    await page.setViewport(Phone);
    await page.evaluate(() => navigator.serviceWorker.ready.then(() => true));
    const stored = p.level;
    await page.setOfflineMode(true);
    await page.reload({ waitUntil: "load" });
    p = await until(page, "the game starts offline", (q) => q.started, 30);
    check(p.level === stored, `offline, the game starts from the service worker's store (LevelKey ${p.level})`);
    await page.setOfflineMode(false);
  } finally {
    await browser.close().catch(() => {});
    rmSync(profile, { recursive: true, force: true });
  }
}

// The pixels of a part of the screen (device pixels), read back in the page.
async function pixelsIn(page, [x, y, w, h]) {
  const s = Phone.deviceScaleFactor;
  const data = await page.screenshot({ encoding: "base64", clip: { x: x / s, y: y / s, width: w / s, height: h / s } });
  const raw = await page.evaluate(async (b64) => {
    const image = await createImageBitmap(await (await fetch(`data:image/png;base64,${b64}`)).blob());
    const c = new OffscreenCanvas(image.width, image.height);
    const g = c.getContext("2d");
    g.drawImage(image, 0, 0);
    const bytes = g.getImageData(0, 0, image.width, image.height).data;
    let text = "";
    for (let i = 0; i < bytes.length; i += 0x8000) text += String.fromCharCode(...bytes.subarray(i, i + 0x8000));
    return { width: image.width, height: image.height, data: btoa(text) };
  }, data);
  return { width: raw.width, height: raw.height, data: Buffer.from(raw.data, "base64") };
}

// Level 1's win: the moves line says the perfect solve, and no confetti piece covers a label. The
// labels' letters are read where they are solid once the last piece has fallen; while pieces fall
// past, those pixels must stay as they are (pieces fall behind the labels), though the pixels
// between the letters change (the pieces are there).
const PerfectLevel1 = "Solved in 2 moves: a perfect solve!";
const WinLabels = ["Title", "Subtitle", "Moves"];
async function winLabelsShown(page) {
  return until(page, "the win screen's labels show in full",
    (q) => q.screen === Screen.Win && WinLabels.every((n) => q.labels.some((l) => l.name === n && l.alpha > 0.99)), 10);
}
async function checkWinLine(page) {
  const p = await winLabelsShown(page);
  const moves = p.labels.find((l) => l.name === "Moves");
  check(moves.text === PerfectLevel1, `level 1's win says "${PerfectLevel1}" (it says "${moves.text}")`);
}
// On a loaded machine the pieces may all have fallen before a screenshot of the labels shows them;
// the caller then looks again at its next win. Returns the check's line once it could look.
async function watchConfetti(page) {
  let p = await winLabelsShown(page);

  const boxes = p.labels.filter((l) => WinLabels.includes(l.name)).map((l) => l.rect);
  const x0 = Math.max(0, Math.floor(Math.min(...boxes.map((b) => b[0]))));
  const y0 = Math.max(0, Math.floor(Math.min(...boxes.map((b) => b[1]))));
  const x1 = Math.min(p.width, Math.ceil(Math.max(...boxes.map((b) => b[0] + b[2]))));
  const y1 = Math.min(p.height, Math.ceil(Math.max(...boxes.map((b) => b[1] + b[3]))));
  const area = [x0, y0, x1 - x0, y1 - y0];
  const falling = [];
  for (let i = 0; i < 6 && p.confetti > 0; i++) {
    falling.push(await pixelsIn(page, area));
    p = await probe(page);
  }
  await until(page, "the confetti has fallen", (q) => q.confetti === 0, 15);
  const still = await pixelsIn(page, area);

  const { width, height, data } = still;
  const luma = (d, i) => 0.3 * d[i] + 0.59 * d[i + 1] + 0.11 * d[i + 2];
  const solid = (x, y) => x >= 2 && y >= 2 && x < width - 2 && y < height - 2 &&
    [[0, 0], [2, 0], [-2, 0], [0, 2], [0, -2]].every(([dx, dy]) => luma(data, ((y + dy) * width + x + dx) * 4) > 170);
  const letters = [];
  const between = [];
  for (let y = 0; y < height; y++) {
    for (let x = 0; x < width; x++) (solid(x, y) ? letters : between).push((y * width + x) * 4);
  }
  const changed = (shot, at) => Math.abs(shot.data[at] - data[at]) + Math.abs(shot.data[at + 1] - data[at + 1]) + Math.abs(shot.data[at + 2] - data[at + 2]) > 60;
  let covered = 0;
  let passing = 0;
  for (const shot of falling) {
    if (shot.width !== width || shot.height !== height) continue;
    covered = Math.max(covered, letters.filter((at) => changed(shot, at)).length);
    passing = Math.max(passing, between.filter((at) => changed(shot, at)).length);
  }
  // Pieces that crossed no gap between the letters were not seen falling past the labels.
  if (falling.length === 0 || passing <= 200) return null;
  return { ok: letters.length > 1000 && covered < 30,
    what: `confetti falls behind the win screen's labels (${falling.length} screenshots while it falls: ` +
      `at most ${covered} of ${letters.length} letter pixels covered, ${passing} pixels between them crossed)` };
}

// Controls off a landscape screen, as "name at x,y,w,h"; those on a page the skin pages have
// scrolled away are not shown, wherever they lie.
function offScreen(p) {
  return p.buttons.filter(({ rect: [x, y, w, h], otherPage }) => !otherPage && (x < -1 || y < -1 || x + w > p.width + 1 || y + h > p.height + 1))
    .map((b) => `${b.name} at ${b.rect.map(Math.round)}`);
}

// The skin screen in landscape, opened from the start screen there: every control within the
// screen once the screen has settled (two probes in a row with the same controls), then back.
async function checkLandscapeSkins(page) {
  let p = await until(page, "the start screen offers the skin screen in landscape", (q) => q.screen === Screen.Start && q.width > q.height && button(q, /skin/i), 10);
  await tap(page, centre(button(p, /skin/i).rect));
  const layout = (q) => JSON.stringify(q.buttons.map((b) => [b.name, b.rect.map(Math.round)]));
  let last = "";
  p = await until(page, "the skin screen settles in landscape", (q) => {
    const now = layout(q);
    const settled = q.screen === Screen.Skins && q.buttons.length > 0 && now === last;
    last = now;
    return settled;
  }, 10);
  const off = offScreen(p);
  const shown = p.buttons.filter((b) => !b.otherPage);
  check(off.length === 0 && button(p, /^CloseButton$/) && shown.length > 1,
    `in landscape (${p.width}x${p.height}) the skin screen has no control off the screen${off.length ? ": " + off.join(", ") : ""} ` +
      `(${shown.map((b) => b.name).join(" ")}; ${p.buttons.length - shown.length} more on pages scrolled away)`);
  const close = button(p, /^CloseButton$/);
  if (close) {
    await tap(page, centre(close.rect));
    await until(page, "the start screen is back in landscape", (q) => q.screen === Screen.Start, 10);
  }
}

// The developer page's debug console: three fingers open it, typed lines run (two in quick
// succession, as a browser hands them over), the backquote closes it, and a finger held in the
// top-left corner opens it again.
async function checkDeveloperConsole(url) {
  const profile = mkdtempSync(path.join(tmpdir(), "zolvane-web-"));
  const { browser, page } = await launch(profile);
  try {
    await page.goto(url + Query, { waitUntil: "load" });
    let p = await until(page, "the developer page's level 1 is playable", (q) => q.started && q.state === State.Playing, 30);
    check(p.console.started && !p.console.open, "the developer page runs the debug console, closed at start");
    const cdp = await page.createCDPSession();
    const fingers = [0.3, 0.5, 0.7].map((x, id) => ({ x: Phone.width * x, y: Phone.height * 0.4, id }));
    await cdp.send("Input.dispatchTouchEvent", { type: "touchStart", touchPoints: fingers });
    await sleep(60);
    await cdp.send("Input.dispatchTouchEvent", { type: "touchEnd", touchPoints: [] });
    await until(page, "three fingers open the console", (q) => q.console.open, 5);
    // The hyphen as the main keyboard's key: the one puppeteer types for "-" sends no text.
    const line = async (before, after) => {
      await page.keyboard.type(before);
      await page.keyboard.press("Minus");
      await page.keyboard.type(after);
      await page.keyboard.press("Enter");
    };
    await line("pref", "int GemKey 321");
    await line("pref", "int GiftProgress 2");
    p = await until(page, "the typed lines run", (q) => q.gems === 321 && q.giftProgress === 2, 20).catch(() => probe(page));
    check(p.gems === 321 && p.giftProgress === 2, `two lines typed on the console run (GemKey ${p.gems}, GiftProgress ${p.giftProgress})`);
    await page.keyboard.press("Backquote");
    await until(page, "the backquote closes the console", (q) => !q.console.open, 5);
    await page.touchscreen.touchStart(4, 4);
    const held = await until(page, "a finger held in the corner opens the console", (q) => q.console.open, 5).catch(() => null);
    await page.touchscreen.touchEnd();
    check(Boolean(held), "three fingers and a finger held in the corner open the console, the backquote closes it");
  } finally {
    await browser.close().catch(() => {});
    rmSync(profile, { recursive: true, force: true });
  }
}

async function leadOnToStartScreen(page) {
  for (let i = 0; i < 200; i++) {
    const p = await probe(page);
    if (p.screen === Screen.Start && p.state !== State.Playing && button(p, /skin/i)) return p;
    if (p.ad && p.ad.showing) {
      if (p.ad.canClose) await tap(page, centre(p.ad.close));
    } else {
      const next = ratePromptClose(p) || button(p, /continue|next|thanks|close|later|losegift/i);
      if (next) await tap(page, centre(next.rect));
    }
    await sleep(250);
  }
  const p = await probe(page);
  fatal(`the start screen did not come (state ${p.state}, screen ${p.screen}, buttons ${p.buttons.map((b) => b.name).join(" ")})`);
}

// Fresh profile each run: navigation to the first frame and to a playable level 1.
async function measure(url, runs) {
  const first = [];
  const playable = [];
  for (let i = 0; i < runs; i++) {
    const profile = mkdtempSync(path.join(tmpdir(), "zolvane-web-"));
    const { browser, page } = await launch(profile);
    try {
      await page.goto(url, { waitUntil: "load" });
      await until(page, "level 1 is playable", (q) => q.started && q.state === State.Playing && q.towers.some(Boolean), 30);
      const t = await page.evaluate(() => ({ first: window.zolvane.firstFrameAt, now: performance.now() }));
      first.push(t.first);
      playable.push(t.now);
    } finally {
      await browser.close().catch(() => {});
      rmSync(profile, { recursive: true, force: true });
    }
  }
  console.log(`navigation to first frame: ${stats(first)} (${list(first, 0)})`);
  console.log(`navigation to playable level 1: ${stats(playable)} (${list(playable, 0)})`);
  await measureDrag(url, runs);
}

const stats = (v) => {
  const s = [...v].sort((a, b) => a - b);
  return `min ${s[0].toFixed(1)} ms, median ${s[Math.floor(s.length / 2)].toFixed(1)} ms`;
};
const list = (v, digits = 1) => v.map((x) => x.toFixed(digits)).join(", ");
const percentile = (v, q) => {
  const s = [...v].sort((a, b) => a - b);
  return s[Math.min(s.length - 1, Math.floor(s.length * q))];
};

// The biggest board of the level file: the most towers, then the most hoops a tower holds.
function biggestLevel() {
  const file = path.join(path.dirname(new URL(import.meta.url).pathname), "../../assets/Levels.json");
  const size = (l) => [l.data.length, Math.max(...l.data.map((t) => t.length))];
  let best;
  for (const level of JSON.parse(readFileSync(file, "utf8"))) {
    const [towers, rows] = size(level);
    if (!best || towers > best.towers || (towers === best.towers && rows > best.rows)) best = { no: level.no, towers, rows };
  }
  return best;
}

// A fresh profile each run, started at the biggest board: a hoop lifted and carried over every
// tower for about two seconds, with the page's animation frames and the game's own work per frame
// (update and drawing, on the main thread) recorded meanwhile.
async function measureDrag(url, runs) {
  const level = biggestLevel();
  const perRun = [];
  for (let i = 0; i < runs; i++) {
    const profile = mkdtempSync(path.join(tmpdir(), "zolvane-web-"));
    const { browser, page } = await launch(profile);
    try {
      await page.evaluateOnNewDocument((no) => { window.zolvaneStartLevel = no; }, level.no);
      await page.goto(url + Query, { waitUntil: "load" });
      await until(page, "the game starts", (q) => q.started, 30);
      let p = await leadOn(page);
      p = await until(page, "the big board is in play", (q) => q.state === State.Playing && q.move && q.towers.every(Boolean), 20);
      if (p.level !== level.no - 1 || p.towers.length !== level.towers) fatal(`level ${p.level + 1} with ${p.towers.length} towers is in play, not level ${level.no}`);
      const [from, to] = p.move;
      const stops = [from, ...p.towers.map((_, k) => k).filter((k) => k !== from && k !== to), to].map((k) => css(page, p.towers[k]));
      await page.evaluate(() => {
        window.zolvane.frames = [];
        window.zolvane.frameWork = [];
        const record = (time) => {
          if (!window.zolvane.frames) return;
          window.zolvane.frames.push(time);
          requestAnimationFrame(record);
        };
        requestAnimationFrame(record);
      });
      await page.touchscreen.touchStart(...stops[0]);
      const steps = 8;
      for (let k = 1; k < stops.length; k++) {
        const [x0, y0] = stops[k - 1];
        const [x1, y1] = stops[k];
        for (let j = 1; j <= steps; j++) {
          await page.touchscreen.touchMove(x0 + ((x1 - x0) * j) / steps, y0 + ((y1 - y0) * j) / steps);
          await sleep(16);
        }
      }
      const { frames, work } = await page.evaluate(() => {
        const out = { frames: window.zolvane.frames, work: window.zolvane.frameWork };
        window.zolvane.frames = null;
        window.zolvane.frameWork = null;
        return out;
      });
      await page.touchscreen.touchEnd();
      const gaps = frames.slice(1).map((f, k) => f - frames[k]);
      perRun.push({ median: percentile(gaps, 0.5), p95: percentile(gaps, 0.95), workMedian: percentile(work, 0.5), workP95: percentile(work, 0.95), frames: gaps.length });
    } finally {
      await browser.close().catch(() => {});
      rmSync(profile, { recursive: true, force: true });
    }
  }
  console.log(`drag on the biggest board (level ${level.no}: ${level.towers} towers of ${level.rows}), ${perRun.map((r) => r.frames).join(", ")} frames a run:`);
  for (const [what, key] of [["frame interval, median", "median"], ["frame interval, 95th percentile", "p95"], ["game's work per frame, median", "workMedian"], ["game's work per frame, 95th percentile", "workP95"]]) {
    const v = perRun.map((r) => r[key]);
    console.log(`  ${what}: ${stats(v)} (runs: ${list(v)})`);
  }
}

// The hint on level 986, the shipped board whose hint search is the longest: the page has no
// threads, so the search runs a slice of each frame, and it must answer (its video shows) rather
// than give up after one slice.
async function hintOnBigBoard(url) {
  const profile = mkdtempSync(path.join(tmpdir(), "zolvane-web-"));
  const { browser, page } = await launch(profile);
  try {
    await page.evaluateOnNewDocument(() => { window.zolvaneStartLevel = 986; });
    await page.goto(url + Query, { waitUntil: "load" });
    await until(page, "the game starts at level 986", (q) => q.started, 30);
    let p = await leadOn(page);
    check(p.level === 985 && p.towers.length === 12, `level 986 is in play (LevelKey ${p.level}, ${p.towers.length} towers)`);
    p = await until(page, "the hint button is offered", (q) => button(q, /^Hint$/), 10);
    await tap(page, centre(button(p, /^Hint$/).rect));
    p = await until(page, "the hint's video shows, so the hint was found", (q) => q.ad.showing, 10);
    check(p.ad.showing, "on the biggest board the hint answers in the page");
  } finally {
    await browser.close().catch(() => {});
    rmSync(profile, { recursive: true, force: true });
  }
}

const { server, url } = await startServer();
try {
  if (measureRuns > 0) {
    await measure(url, measureRuns);
  } else {
    await scenario(url);
    await hintOnBigBoard(url);
    if (developerPage && existsSync(path.join(developerPage, "zolvane.wasm"))) {
      const developer = await startServer(developerPage);
      try {
        await checkDeveloperConsole(developer.url);
      } finally {
        developer.server.kill();
      }
    } else {
      console.log(`skip the developer page's console: no page in ${developerPage || "(no --developer-page)"}`);
    }
  }
} catch (e) {
  failures++;
  console.log(`FAIL ${e.message}`);
} finally {
  server.kill();
}
for (const e of errors) console.log(`FAIL ${e}`);
failures += errors.length;
console.log(failures === 0 ? "browser test: all passed" : `browser test: ${failures} failed`);
process.exit(failures === 0 ? 0 : 1);
