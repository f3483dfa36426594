// The report's web page in a real browser: Debian's chromium, headless,
// driven by playwright-core. For the sample record and for a record of long
// names whose text base has many more lines (with tables that cannot
// reflow), the page must hold every word of the raw printout in order, fit a
// phone and a desktop, print to pages poppler reads, pass tidy, fetch
// nothing, pass axe-core with and without the explanations and with a brand, and with
// --with-explanation give each chapter's deciding rules.
//
// usage: node browser_test.mjs AFFINITY SOURCE_DIR [SCREENSHOT_DIR]
// Prints one line per fault and "N passed, N failed"; exits 1 on any fault.
import { execFileSync, spawnSync } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { pathToFileURL } from 'node:url';

const [affinity, sourceDir, screenshotDir] = process.argv.slice(2);
if (!affinity || !sourceDir) {
  console.error('usage: node browser_test.mjs AFFINITY SOURCE_DIR [SCREENSHOT_DIR]');
  process.exit(2);
}
const here = path.dirname(new URL(import.meta.url).pathname);
let chromium;
let axeSource;
try {
  ({ chromium } = await import(path.join(here, 'node_modules/playwright-core/index.mjs')));
  axeSource = fs.readFileSync(path.join(here, 'node_modules/axe-core/axe.min.js'), 'utf8');
} catch {
  console.error(`${here}/node_modules: playwright-core or axe-core is not installed; run scripts/bootstrap.sh test`);
  process.exit(1);
}

const kToday = '06-15-2026';
const kBrowser = '/usr/bin/chromium';
const kViewports = [
  { name: 'phone', width: 390, height: 844 },
  { name: 'desktop', width: 1280, height: 800 },
];

let passed = 0;
let failed = 0;
function check(ok, what) {
  if (ok) {
    ++passed;
  } else {
    ++failed;
    console.log(`FAIL ${what}`);
  }
  return ok;
}

function run(program, args, options = {}) {
  const r = spawnSync(program, args, { encoding: 'utf8', ...options });
  if (r.status !== 0) throw new Error(`${program} ${args.join(' ')}: exit ${r.status}: ${r.stderr}`);
  return r;
}

const work = fs.mkdtempSync(path.join(os.tmpdir(), 'affinity-html-'));
process.on('exit', () => fs.rmSync(work, { recursive: true, force: true }));

// The fixtures. The sample record, printed, with printer codes at both ends
// (they must stay out of the page).
const sample = JSON.parse(fs.readFileSync(path.join(sourceDir, 'samples/record.json'), 'utf8'));
Object.assign(sample, {
  output_device: 'P',
  printer_start_codes: '\u001b@\u001bl\u0005',
  printer_end_codes: '\u000c\u001b@',
});

// Long names, and a text base whose every passage says its lines twice, with
// an introduction that holds a frame, a table in columns and a word too long
// for a phone's line.
const long = structuredClone(sample);
long.person_names = [
  ['MAXIMILIANE KONSTANZE FRIEDERIKE VON HOHENSTEIN-WALDBURG', 'MAXIMILIANE KONSTANZE FRIEDERIKE VON HOHENSTEIN-WALDBURG'],
  ['BARTHOLOMEW ALEXANDER FITZWILLIAM MONTGOMERY-ASHCROFT', 'BARTHOLOMEW ALEXANDER FITZWILLIAM MONTGOMERY-ASHCROFT'],
];
long.report_names = ['MAXIMILIANE', 'BARTHOLOMEW'];
const kTables = [
  'Your numbers side by side:',
  '',
  '╔══════════════════╤═══════════════════╗',
  '║ /1xxxxxx         │ /2xxxxxx          ║',
  '╟──────────────────┼───────────────────╢',
  '║ main number 31-4 │ main number 10-1  ║',
  '╚══════════════════╧═══════════════════╝',
  '',
  'NUMBER     MEANING                   FAMILY      IN BOTH NAMES',
  '1          fresh starts              1-4-8       yes',
  '4          patient building          1-4-8       no',
  '',
  'A Donaudampfschifffahrtsgesellschaftskapitänswitwenrentenversicherung word.',
];
const longBase = path.join(work, 'long-textbase');
{
  const sources = path.join(work, 'long-sources');
  fs.mkdirSync(sources);
  const base = path.join(sourceDir, 'samples/textbase');
  for (const name of fs.readdirSync(base)) {
    const out = [];
    let key = null;
    let lines = [];
    const flush = () => {
      while (lines.length && lines[lines.length - 1] === '') lines.pop();
      out.push(...lines);
      if (key !== null && !key.startsWith('H')) out.push(...lines);
      if (key === 'I') out.push('', ...kTables);
      out.push('');
      lines = [];
    };
    for (const line of fs.readFileSync(path.join(base, name), 'utf8').split('\n')) {
      if (line.startsWith('@')) {
        flush();
        key = line.slice(1).trim();
        out.push(line);
      } else if (key === null) {
        out.push(line);
      } else {
        lines.push(line);
      }
    }
    flush();
    fs.writeFileSync(path.join(sources, name), out.join('\n'));
  }
  run(affinity, ['textbase', 'build', sources, longBase]);
}

const fixtures = [
  { name: 'sample', record: sample, textbase: [], paper: [] },
  { name: 'long names, many lines', record: long, textbase: ['--textbase', longBase], paper: ['--paper', 'letter'],
    tables: true },
];

// The raw printout's words, in order: CP437 decoded, printer codes, footers
// and page numbers left out, a title spaced out letter by letter
// ("P E R S O N A L   D A T A") as the words it spells, as the page holds it.
function printout_words(file, record) {
  let bytes = fs.readFileSync(file);
  const start = Buffer.from(record.printer_start_codes, 'latin1');
  const end = Buffer.from(record.printer_end_codes, 'latin1');
  if (!bytes.subarray(0, start.length).equals(start)) throw new Error(`${file}: no start codes`);
  if (!bytes.subarray(bytes.length - end.length).equals(end)) throw new Error(`${file}: no end codes`);
  bytes = bytes.subarray(start.length, bytes.length - end.length);
  const text = execFileSync('iconv', ['-f', 'CP437', '-t', 'UTF-8'], { input: bytes }).toString('utf8');
  const lines = text.split(/\r?\n|\f/).filter((line) => !/^\s*- \d+ -\s*$/.test(line))
    .map((line) => line.replace(/(?<![\p{L}\p{N}] ?)\p{L}(?:(?: |   )\p{L}){3,}(?! ?[\p{L}\p{N}])/gu,
                                (spaced) => spaced.replace(/   /g, '\u0000').replace(/ /g, '').replace(/\u0000/g, ' ')));
  return lines.join('\n').match(/[\p{L}\p{N}]+/gu) ?? [];
}

// Where `words` stop being a subsequence of `text`'s words, in any case (the
// page's main heading writes the names with small letters): -1 when they are one.
function first_missing(words, text) {
  const have = (text.match(/[\p{L}\p{N}]+/gu) ?? []).map((word) => word.toLowerCase());
  let at = 0;
  for (let i = 0; i < words.length; ++i) {
    while (at < have.length && have[at] !== words[i].toLowerCase()) ++at;
    if (at === have.length) return i;
    ++at;
  }
  return -1;
}

// The ink of a PDF page, as poppler renders it at 72 dpi: the box around
// every dark pixel, in points from the sheet's edges.
function ink_box(pdf, pageNumber) {
  const pgm = execFileSync('pdftoppm', ['-r', '72', '-gray', '-f', String(pageNumber), '-l', String(pageNumber), pdf],
                           { maxBuffer: 64 << 20 });
  const header = pgm.toString('latin1', 0, 64).match(/^P5\s+(\d+)\s+(\d+)\s+(\d+)\s/);
  const [width, height] = [Number(header[1]), Number(header[2])];
  const data = pgm.subarray(header[0].length);
  let [left, top, right, bottom] = [width, height, -1, -1];
  for (let y = 0; y < height; ++y) {
    for (let x = 0; x < width; ++x) {
      if (data[y * width + x] < 160) {
        left = Math.min(left, x);
        right = Math.max(right, x);
        top = Math.min(top, y);
        bottom = Math.max(bottom, y);
      }
    }
  }
  return right < 0 ? null : { left, top, right: width - 1 - right, bottom: height - 1 - bottom };
}

// What axe-core finds wrong with the page as the browser shows it now: one
// line per rule broken, with the first elements that break it.
async function axe_violations(page) {
  await page.evaluate(axeSource);
  const result = await page.evaluate(() => window.axe.run(document, { resultTypes: ['violations'] }));
  return result.violations.map((v) =>
    `${v.id} (${v.nodes.length}: ${v.nodes.slice(0, 3).map((node) => node.target.join(' ')).join(', ')})`);
}

const browser = await chromium.launch({ executablePath: kBrowser, args: ['--no-sandbox'] });
try {
  for (const fixture of fixtures) {
    const dir = fs.mkdtempSync(path.join(work, 'run-'));
    const record = path.join(dir, 'record.json');
    fs.writeFileSync(record, JSON.stringify(fixture.record));
    const report = (printer, more = []) =>
      run(affinity, ['report', record, '--out', path.join(dir, 'out.json'), '--keys', '', '--today', kToday,
                     ...fixture.textbase, '--printer', printer, ...more]);
    const raw = path.join(dir, 'report.prn');
    const html = path.join(dir, 'report.html');
    const explained = path.join(dir, 'explained.html');
    const pages = Number(report(raw).stderr.match(/^printed (\d+) pages? to /)[1]);
    check(report(html, fixture.paper).stderr === `wrote the report to ${html} (${pages} pages)\n`,
          `${fixture.name}: the closing line names the page and the ${pages} printed pages`);
    report(explained, ['--with-explanation', ...fixture.paper]);
    const branded = path.join(dir, 'branded.html');
    report(branded, ['--brand', path.join(sourceDir, 'samples/brand/brand.json'), ...fixture.paper]);
    const short = fixture.name.split(' ')[0];
    if (screenshotDir) {
      fs.mkdirSync(screenshotDir, { recursive: true });
      fs.copyFileSync(explained, path.join(screenshotDir, `${short}.html`));
    }

    // tidy: no errors and no warnings.
    for (const file of [html, explained]) {
      const tidy = spawnSync('tidy', ['-e', '-q', file], { encoding: 'utf8' });
      check(tidy.status === 0, `${fixture.name}: tidy -e -q ${path.basename(file)}: ${tidy.stderr}`);
    }

    const words = printout_words(raw, fixture.record);
    check(words.length > 300, `${fixture.name}: the printout has its words (${words.length})`);
    const url = pathToFileURL(html).href;

    for (const viewport of kViewports) {
      for (const colorScheme of ['light', 'dark']) {
        const where = `${fixture.name}, ${viewport.name} ${viewport.width}x${viewport.height} ${colorScheme}`;
        // Reduced motion: a contents link lands at once instead of scrolling there.
        const context = await browser.newContext({
          viewport: { width: viewport.width, height: viewport.height }, colorScheme, reducedMotion: 'reduce',
          javaScriptEnabled: false,
        });
        const requests = [];
        context.on('request', (request) => {
          if (request.url() !== url) requests.push(request.url());
        });
        const page = await context.newPage();
        await page.goto(url);

        check(await page.evaluate(() => getComputedStyle(document.documentElement).scrollBehavior) === 'auto',
              `${where}: with reduced motion the page scrolls without animation`);

        const text = await page.evaluate(() =>
          document.querySelector('header').innerText + '\n' + document.querySelector('main').innerText);
        const missing = first_missing(words, text);
        check(missing < 0, `${where}: the page lacks the printout's word ${missing + 1} "${words[missing]}" ` +
                           `(after "${words.slice(Math.max(0, missing - 5), missing).join(' ')}")`);

        const layout = await page.evaluate(() => ({
          scrollWidth: document.documentElement.scrollWidth,
          innerWidth: window.innerWidth,
          fontSize: parseFloat(getComputedStyle(document.body).fontSize),
          levels: [...document.querySelectorAll('h1, h2, h3, h4, h5, h6')].map((h) => Number(h.tagName[1])),
          links: [...document.querySelectorAll('nav a')].map((a) => a.getAttribute('href')),
          sections: [...document.querySelectorAll('main section[id]')].map((s) => '#' + s.id),
          // Characters per line of the widest paragraph.
          perLine: Math.max(...[...document.querySelectorAll('main p')].map((p) => {
            const range = document.createRange();
            range.selectNodeContents(p);
            const lines = Math.round(p.getBoundingClientRect().height / parseFloat(getComputedStyle(p).lineHeight));
            return lines > 1 ? p.textContent.length / lines : 0;
          })),
          blocks: [...document.querySelectorAll('pre')].map((pre) => ({
            scrolls: pre.scrollWidth > pre.clientWidth,
            right: pre.getBoundingClientRect().right,
          })),
        }));
        // WCAG AA: text at least 4.5 times as bright as its background, or
        // the other way round.
        const contrasts = await page.evaluate(() => {
          const rgb = (text) => text.match(/[\d.]+/g).slice(0, 3).map(Number);
          const luminance = (c) => {
            const [r, g, b] = c.map((v) => (v / 255 <= 0.03928 ? v / 255 / 12.92 : ((v / 255 + 0.055) / 1.055) ** 2.4));
            return 0.2126 * r + 0.7152 * g + 0.0722 * b;
          };
          const background = (element) => {
            for (let e = element; e; e = e.parentElement) {
              const colour = getComputedStyle(e).backgroundColor;
              if (!/rgba\(.*, 0\)|transparent/.test(colour)) return rgb(colour);
            }
            return [255, 255, 255];
          };
          const out = [];
          for (const selector of ['body', 'h1', 'h2', 'h3', 'p', 'a', 'header .date', 'summary', 'pre', 'dt', 'dd']) {
            const element = document.querySelector(selector);
            if (!element) continue;
            const [a, b] = [luminance(rgb(getComputedStyle(element).color)), luminance(background(element))];
            out.push({ selector, ratio: (Math.max(a, b) + 0.05) / (Math.min(a, b) + 0.05) });
          }
          return out;
        });
        for (const { selector, ratio } of contrasts) {
          check(ratio >= 4.5, `${where}: ${selector} has a contrast of ${ratio.toFixed(2)}, below 4.5`);
        }
        check(layout.scrollWidth <= layout.innerWidth,
              `${where}: nothing scrolls sideways (scrollWidth ${layout.scrollWidth} > innerWidth ${layout.innerWidth})`);
        check(layout.fontSize >= 16, `${where}: body text ${layout.fontSize}px, below 16px`);

        // Titles are words: their names and the browser's find read them so.
        // The couple is the main heading, the date a <time> that names the month.
        const names = fixture.record.person_names.map(([, current]) => current.toLowerCase());
        const h1 = (await page.getByRole('heading', { level: 1 }).allTextContents()).join('|');
        check(h1.toLowerCase() === `${names[0]} and ${names[1]}`, `${where}: the main heading is "${h1}"`);
        check(await page.getByRole('heading', { level: 2, name: 'PERSONAL DATA', exact: true }).count() === 1 &&
              await page.getByRole('link', { name: 'PERSONAL DATA', exact: true }).count() === 1,
              `${where}: no heading and contents link named "PERSONAL DATA"`);
        const found = await page.evaluate(() =>
          ['personal data', 'affinity'].filter((words) => { window.getSelection().removeAllRanges(); return !window.find(words); }));
        check(found.length === 0, `${where}: the browser's find does not find "${found.join('", "')}"`);
        const date = await page.evaluate(() => {
          const time = document.querySelector('header time');
          return time ? `${time.getAttribute('datetime')} ${time.textContent}` : '';
        });
        check(date === '2026-06-15 15 June 2026', `${where}: the date reads "${date}"`);

        // The personal data: each term above its value where the screen is
        // narrow, and no word of either broken over two lines.
        const data = await page.evaluate(() => {
          const broken = [];
          let beside = 0;
          for (const dt of document.querySelectorAll('dt')) {
            const dd = dt.nextElementSibling;
            if (dd.getBoundingClientRect().top < dt.getBoundingClientRect().bottom - 1) ++beside;
            for (const element of [dt, dd]) {
              const node = element.firstChild;
              if (!node) continue;
              for (const match of node.textContent.matchAll(/[\p{L}\p{N}]+/gu)) {
                const range = document.createRange();
                range.setStart(node, match.index);
                range.setEnd(node, match.index + match[0].length);
                const tops = new Set([...range.getClientRects()].map((r) => Math.round(r.top)));
                if (tops.size > 1) broken.push(match[0]);
              }
            }
          }
          return { broken, beside, terms: document.querySelectorAll('dt').length };
        });
        check(data.terms > 0 && data.broken.length === 0, `${where}: the personal data breaks "${data.broken.join('", "')}"`);
        if (viewport.name === 'phone') {
          check(data.beside === 0, `${where}: ${data.beside} personal data values beside their terms, not below`);
        }
        check(layout.levels[0] === 1 && layout.levels.every((level, i) => i === 0 || level <= layout.levels[i - 1] + 1),
              `${where}: heading levels in order: ${layout.levels.join(' ')}`);
        check(JSON.stringify(layout.links) === JSON.stringify(layout.sections) && layout.links.length >= 8,
              `${where}: the contents link every chapter: ${layout.links.join(' ')}`);
        if (viewport.name === 'desktop') {
          check(layout.perLine <= 80, `${where}: a paragraph line holds ${layout.perLine.toFixed(0)} characters`);
        }
        if (fixture.tables) {
          check(layout.blocks.length >= 2, `${where}: the frame and the columns are preformatted blocks`);
          check(layout.blocks.every((b) => b.right <= layout.innerWidth + 0.5),
                `${where}: a preformatted block stays inside the page`);
          if (viewport.name === 'phone') {
            check(layout.blocks.some((b) => b.scrolls), `${where}: a wide block scrolls inside itself`);
          }
        }

        // Every contents link lands on its section: at the top of the
        // window, or in it when the page cannot scroll further.
        for (const link of layout.links) {
          await page.click(`nav a[href="${link}"]`);
          const landed = await page.evaluate((id) => {
            const top = document.querySelector(id).getBoundingClientRect().top;
            const atEnd = window.scrollY + window.innerHeight >= document.documentElement.scrollHeight - 1;
            return { top, atEnd, hash: location.hash, height: window.innerHeight };
          }, link);
          check(landed.hash === link && (Math.abs(landed.top) <= 2 || (landed.atEnd && landed.top >= 0 &&
                                                                      landed.top < landed.height)),
                `${where}: ${link} lands at ${landed.top.toFixed(1)}px`);
        }
        // After each chapter, a way back to the contents.
        const backs = await page.evaluate(() =>
          [...document.querySelectorAll('main section[id]')].filter((s) => !s.querySelector('a[href="#contents"]')).map((s) => s.id));
        check(backs.length === 0, `${where}: no way back to the contents after ${backs.join(' ')}`);
        await page.locator('main section[id]').last().locator('a[href="#contents"]').click();
        const back = await page.evaluate(() => document.getElementById('contents').getBoundingClientRect().top);
        check(Math.abs(back) <= 2, `${where}: back to the contents lands at ${back.toFixed(1)}px`);
        if (screenshotDir) {
          await page.evaluate(() => window.scrollTo(0, 0));
          const name = `${short}-${viewport.name}-${colorScheme}.png`;
          await page.screenshot({ path: path.join(screenshotDir, name) });
        }
        check(requests.length === 0, `${where}: the page made requests: ${requests.join(' ')}`);
        await context.close();

        // axe-core finds nothing wrong, on the page and on the page with
        // every explanation open. It runs as a script, and the page has none
        // of its own for scripts to change.
        const axeContext = await browser.newContext({
          viewport: { width: viewport.width, height: viewport.height }, colorScheme, reducedMotion: 'reduce',
        });
        const axePage = await axeContext.newPage();
        for (const [name, file] of [['the page', html], ['the explanations open', explained],
                                    ['the page with a brand', branded]]) {
          await axePage.goto(pathToFileURL(file).href);
          if (file === explained) {
            await axePage.evaluate(() => document.querySelectorAll('details').forEach((details) => { details.open = true; }));
          }
          const violations = await axe_violations(axePage);
          check(violations.length === 0, `${where}, ${name}: axe-core: ${violations.join('; ')}`);
        }
        await axeContext.close();
      }
    }

    // Print to PDF: poppler reads every page, the ink stays 10 mm inside the
    // sheet, and each chapter that starts a printed page starts a sheet.
    {
      const context = await browser.newContext({ javaScriptEnabled: false });
      const requests = [];
      context.on('request', (request) => {
        if (request.url() !== url) requests.push(request.url());
      });
      const page = await context.newPage();
      await page.goto(url);
      const sheetHeadings = await page.evaluate(() =>
        [...document.querySelectorAll('section.new-sheet h2')].map((h) => h.textContent.replace(/\s+/g, ' ')));
      const blocks = await page.evaluate(() =>
        [...document.querySelectorAll('main h2, main h3, main p')].map((e) => ({
          heading: e.tagName !== 'P',
          words: e.textContent.trim().split(/\s+/).filter(Boolean),
        })));
      // A print column of about 70 characters.
      await page.emulateMedia({ media: 'print' });
      const printLine = await page.evaluate(() => Math.max(...[...document.querySelectorAll('main p')].map((p) => {
        const lines = Math.round(p.getBoundingClientRect().height / parseFloat(getComputedStyle(p).lineHeight));
        return lines > 1 ? p.textContent.length / lines : 0;
      })));
      check(printLine >= 55 && printLine <= 78, `${fixture.name}, print: a paragraph line holds ${printLine.toFixed(0)} characters`);
      const pdf = path.join(dir, 'printed.pdf');
      await page.pdf({ path: pdf, preferCSSPageSize: true, printBackground: true });
      await context.close();
      // The page numbers in the body's face: no font but the page's own.
      const fonts = run('pdffonts', [pdf]).stdout.split('\n').slice(2).map((line) => line.split(' ')[0]).filter(Boolean);
      check(fonts.every((font) => /\+DejaVu(Serif|SansMono)/.test(font)), `${fixture.name}, print: fonts ${fonts.join(' ')}`);
      check(requests.length === 0, `${fixture.name}, print: the page made requests: ${requests.join(' ')}`);
      const info = run('pdfinfo', [pdf]).stdout;
      const count = Number(info.match(/^Pages:\s+(\d+)/m)?.[1] ?? 0);
      // The sheet is the one the page asks for (--paper, else the system's).
      const [, widthMm, heightMm] = fs.readFileSync(html, 'utf8').match(/@page \{ size: ([\d.]+)mm ([\d.]+)mm;/);
      const [, widthPt, heightPt] = info.match(/^Page size:\s+([\d.]+) x ([\d.]+) pts/m);
      check(Math.abs(widthPt - (widthMm / 25.4) * 72) < 1 && Math.abs(heightPt - (heightMm / 25.4) * 72) < 1,
            `${fixture.name}, print: sheets of ${widthPt} x ${heightPt} pts for ${widthMm} x ${heightMm} mm`);
      check(count >= sheetHeadings.length + 1, `${fixture.name}, print: ${count} pages for ${sheetHeadings.length} new sheets`);
      const kTenMm = (10 / 25.4) * 72;
      const firstLines = [];
      const pageWords = [];
      for (let n = 1; n <= count; ++n) {
        const box = ink_box(pdf, n);
        check(box !== null, `${fixture.name}, print: page ${n} is blank`);
        if (box) {
          const edges = Object.entries(box).filter(([, points]) => points < kTenMm);
          check(edges.length === 0, `${fixture.name}, print: page ${n}: ink within 10 mm of the ` +
                                    edges.map(([edge, points]) => `${edge} (${(points * 25.4 / 72).toFixed(1)} mm)`).join(', '));
        }
        const pageText = run('pdftotext', ['-f', String(n), '-l', String(n), '-layout', pdf, '-']).stdout;
        const lines = pageText.split('\n').map((line) => line.trim().replace(/\s+/g, ' ')).filter(Boolean);
        firstLines.push(lines[0] ?? '');
        pageWords.push(lines.slice(0, -1).join(' ').split(' ').filter(Boolean));
        check(lines[lines.length - 1] === String(n), `${fixture.name}, print: page ${n} is numbered ${n}: "${lines[lines.length - 1]}"`);
      }
      for (const heading of sheetHeadings) {
        check(firstLines.includes(heading), `${fixture.name}, print: "${heading}" starts no sheet`);
      }
      // Blocks are kept together: a passage of at most 12 lines on one sheet,
      // and a heading on the sheet of the passage it heads. Each block's
      // words are found in order, from where the one before ended.
      const words = pageWords.flatMap((list, index) => list.map((word) => ({ word, page: index + 1 })));
      let at = 0;
      let headingPage = 0;
      for (const block of blocks) {
        let start = -1;
        for (let i = at; i + block.words.length <= words.length && start < 0; ++i) {
          if (block.words.every((word, k) => words[i + k].word === word)) start = i;
        }
        if (start < 0) continue;  // a block the sheet lays out otherwise
        at = start + block.words.length;
        const first = words[start].page;
        const last = words[at - 1].page;
        const text = block.words.slice(0, 6).join(' ');
        if (block.heading) {
          check(first === last, `${fixture.name}, print: the heading "${text}" is split over pages ${first} and ${last}`);
          headingPage = last;
          continue;
        }
        if (headingPage) {
          check(first === headingPage, `${fixture.name}, print: a heading at the foot of page ${headingPage}, ` +
                                       `its passage "${text} ..." on page ${first}`);
        }
        headingPage = 0;
        if (block.words.length <= 12 * 10) {
          check(first === last, `${fixture.name}, print: the passage "${text} ..." is split over pages ${first} and ${last}`);
        }
      }
    }

    // Printed with the explanations open, no sheet holds less than three
    // lines: a list stays with its lead-in and with its chapter's end.
    {
      const context = await browser.newContext({ javaScriptEnabled: false });
      const page = await context.newPage();
      await page.goto(pathToFileURL(explained).href);
      await page.evaluate(() => document.querySelectorAll('details').forEach((details) => { details.open = true; }));
      const pdf = path.join(dir, 'explained.pdf');
      await page.pdf({ path: pdf, preferCSSPageSize: true, printBackground: true });
      await context.close();
      const count = Number(run('pdfinfo', [pdf]).stdout.match(/^Pages:\s+(\d+)/m)?.[1] ?? 0);
      for (let n = 1; n <= count; ++n) {
        const lines = run('pdftotext', ['-f', String(n), '-l', String(n), '-layout', pdf, '-']).stdout
          .split('\n').filter((line) => line.trim());
        check(lines.length - 1 >= 3, `${fixture.name}, print with the explanations: sheet ${n} of ${count} holds ` +
                                     `${lines.length - 1} lines: ${lines.slice(0, -1).join(' / ').trim()}`);
      }
    }

    // The explanation: each chapter's deciding rule for each person and
    // name, as `affinity explain --json` gives it. Each summary names its
    // chapter.
    {
      const explanation = JSON.parse(run(affinity, ['explain', record, '--json', '--today', kToday]).stdout);
      const context = await browser.newContext({ javaScriptEnabled: false });
      const page = await context.newPage();
      await page.goto(pathToFileURL(explained).href);
      const chapters = await page.evaluate(() =>
        [...document.querySelectorAll('main section')].filter((s) => s.querySelector('h3')).map((s) => {
          const details = s.querySelector('details');
          return { heading: s.querySelector('h2')?.textContent, why: details?.textContent ?? '', open: details?.open,
                   summary: details?.querySelector('summary').textContent };
        }));
      const summaries = chapters.map((chapter) => chapter.summary);
      check(new Set(summaries).size === summaries.length && chapters.every((c) => !c.heading || c.summary.includes(c.heading)),
            `${fixture.name}: the summaries do not name their chapters: ${summaries.join(' | ')}`);
      await context.close();
      check(chapters.length === explanation.chapters.length,
            `${fixture.name}: ${chapters.length} chapters on the page, ${explanation.chapters.length} explained`);
      explanation.chapters.forEach((chapter, c) => {
        const shown = chapters[c] ?? { why: '' };
        check(shown.open === false, `${fixture.name}: chapter ${chapter.code}'s explanation is closed until opened`);
        chapter.persons.forEach((person, p) => {
          for (const table of person.tables) {
            const rule = table.matched[table.matched.length - 1];
            const want = rule ? `rule ${rule.order} gives "${rule.letter}": ${rule.condition}` : 'No rule held';
            check(shown.why.includes(want),
                  `${fixture.name}: chapter ${chapter.code} (${shown.heading}), person ${p + 1} ${table.name}: no "${want}"`);
          }
        });
      });
    }
  }
} finally {
  await browser.close();
}

console.log(`${passed} passed, ${failed} failed`);
process.exit(failed === 0 ? 0 : 1);
