// The offline page in headless Chromium, opened from a file with every
// network request blocked and counted: typed, fed files, read back, and
// compared with the batch byte for byte.
//   node --test tests/page/   (after the page and the batch are built)
import { after, before, test } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync, spawnSync } from 'node:child_process';
import { mkdtempSync, readFileSync, readdirSync, rmSync, statSync, writeFileSync, existsSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { dirname, join, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';
import puppeteer from 'puppeteer-core';

const root = resolve(dirname(fileURLToPath(import.meta.url)), '../..');
const pagePath = process.env.DOMINIO_PAGE || join(root, 'build/dominio-mn.html');
const batchPath = process.env.DOMINIO_BATCH || join(root, 'build/dominio-mn-batch');
const pageUrl = 'file://' + pagePath;
const folder = mkdtempSync(join(tmpdir(), 'dominio-pagina-'));
let browser;
let networkRequests = [];

before(async () => {
  browser = await puppeteer.launch({
    executablePath: process.env.CHROMIUM || '/usr/bin/chromium',
    headless: true,
    args: ['--no-sandbox', '--disable-gpu', '--no-first-run', '--disable-background-networking',
           '--disable-component-update', '--disable-sync', '--disable-dev-shm-usage'],
  });
});
after(async () => {
  await browser?.close();
  rmSync(folder, { recursive: true, force: true });
});

/** A new tab on the page (with `fragment`), every request outside the file counted and refused; in
 *  a browser context of its own (a fresh local storage) unless given one. */
async function openPage(fragment = '', context = null, viewport = { width: 1280, height: 800 }) {
  const page = await (context || await browser.createBrowserContext()).newPage();
  await page.setViewport(viewport);
  await page.setRequestInterception(true);
  page.on('request', (request) => {
    const url = request.url();
    if (url.startsWith('file://') || url.startsWith('data:') || url.startsWith('blob:')) request.continue();
    else { networkRequests.push(url); request.abort(); }
  });
  const failures = [];
  page.on('pageerror', (error) => failures.push(error.message));
  page.failures = failures;
  await page.goto(pageUrl + fragment);
  await page.waitForSelector('html[data-pronta]', { timeout: 10000 });
  return page;
}

const batch = (args, cwd = folder) => spawnSync(batchPath, args, { cwd, encoding: 'utf8', maxBuffer: 1 << 28 });
/** Once a check made off the page's thread (a long one) has come back. */
const settled = (page) => page.waitForFunction(() => !document.querySelector('#esiti').hasAttribute('aria-busy'), { timeout: 120000 });
const resultRows = async (page) => {
  await settled(page);
  return page.$$eval('#tabella-esiti tbody tr', (rows) =>
    rows.map((row) => ({ cells: [...row.cells].map((c) => c.textContent), record: row.dataset.record })));
};

/** Replaces a field's text as typed, one key at a time. */
async function typeInto(page, selector, text) {
  await page.click(selector, { clickCount: 3 });
  await page.keyboard.press('Backspace');
  await page.type(selector, text);
  await settled(page);
}

test('the page is one file under 800 KB that works offline and is ready at once', async () => {
  const size = statSync(pagePath).size;
  assert.ok(size < 800 * 1000, `${size} bytes`);
  const html = readFileSync(pagePath, 'utf8');
  assert.doesNotMatch(html, /\b(src|href)="https?:/, 'nothing from elsewhere');
  const page = await openPage();
  const ready = await page.evaluate(() => window.dominio.readyAt);
  console.log(`# page: ${Math.round(size / 1024)} KB, first result painted ${ready.toFixed(0)} ms after the start of loading`);
  // The form's lists are the core's: its classes, grades, laws and codes.
  assert.deepEqual((await page.$$eval('#campo-cls-elenco option', (all) => all.map((o) => o.value))).slice(0, 3), ['C12/15', 'C16/20', 'C20/25']);
  assert.equal(await page.$$eval('#campo-cls-elenco option', (all) => all.length), 16);
  assert.deepEqual(await page.$$eval('#campo-acciaio option', (all) => all.map((o) => o.value)), ['', 'B450C', 'B450A']);
  assert.deepEqual(await page.$$eval('#campo-legge_acciaio option', (all) => all.map((o) => o.value)), ['', 'a', 'b', 'c']);
  assert.deepEqual(await page.$$eval('#campo-norma option', (all) => all.map((o) => o.value)), ['', 'ntc2018', 'ec2']);
  // So are its fields, in the table's order, with their words and units.
  const fields = await page.$$eval('#modulo label', (all) =>
    all.filter((l) => l.htmlFor.startsWith('campo-')).map((l) => `${l.htmlFor.slice(6)}: ${l.textContent}`));
  assert.deepEqual(fields, ['project: Progetto', 'b: b [mm]', 'h: h [mm]', 'c_top: c sup. [mm]', 'c_bot: c inf. [mm]',
    'A_top: A sup. [mm²]', 'A_bot: A inf. [mm²]', 'fyk: fyk [MPa]', 'Rck: Rck [MPa]', 'eps_cu: εcu (negativa)', 'eps_su: εsu',
    'kc: kc', 'norma: Norma', 'cls: Classe del calcestruzzo', 'fck: fck [MPa] (senza classe)', 'acciaio: Acciaio',
    "legge_acciaio: Legge dell'acciaio", 'alpha_cc: αcc', 'gamma_c: γc', 'gamma_s: γs', 'eps_ud: εud',
    'elemento: Elemento (regole di dettaglio)', 'cd: Classe di duttilità (solo pilastri)']);
  assert.deepEqual(page.failures, []);
  await page.close();
});

test('the worked example typed field by field gives the batch\'s numbers', async () => {
  const page = await openPage('#N_Ed=&M_Ed=');
  const values = { project: 'Trave T1', b: '300', h: '500', c_top: '40', c_bot: '40', A_top: '942', A_bot: '1256',
                   fyk: '430', Rck: '30', eps_cu: '-0,0035', eps_su: '0,01', kc: '0,85' };
  for (const [name, text] of Object.entries(values)) await typeInto(page, `#campo-${name}`, text);
  await typeInto(page, '#combinazioni input[name="N_Ed"]', '-1000');
  await typeInto(page, '#combinazioni input[name="M_Ed"]', '290');
  const [row] = await resultRows(page);
  // η(−1000, 290) = 1.0393485 with the file's parameters: not verified.
  assert.equal(row.cells[6], '1,039');
  assert.equal(row.cells[7], 'NON verificata');
  assert.equal(row.cells[5], '274,37');
  const record = JSON.parse(row.record);
  assert.ok(Math.abs(record.utilisation - 1.0393485) < 1e-6, String(record.utilisation));
  // The same table through the batch: the same line, byte for byte.
  const table = await page.evaluate(() => window.dominio.tableText());
  writeFileSync(join(folder, 'sezione.csv'), table);
  assert.equal(row.record + '\n', batch(['--format', 'jsonl', 'sezione.csv']).stdout);
  assert.match(await page.$eval('#limiti', (e) => e.textContent), /entro i limiti dei nodi 1, 4, 7, 10; verifica esatta: NON verificata \(governa\)/);
  // Hovering a point tells its values.
  await page.hover('#combinazione-1');
  assert.match(await page.$eval('#suggerimento', (e) => (e.hidden ? '' : e.textContent)), /η = 1,039: NON verificata/);
  await page.close();
});

test('a bad field shows the reader\'s message there and no stale result', async () => {
  const page = await openPage();
  assert.equal((await resultRows(page)).length, 2);
  await typeInto(page, '#campo-b', '3oo');
  assert.equal(await page.$eval('#campo-b', (e) => e.getAttribute('aria-invalid')), 'true');
  assert.equal(await page.$eval('#campo-b-errore', (e) => e.textContent), 'colonna b: "3oo" non è un numero');
  assert.equal((await resultRows(page)).length, 0);
  assert.equal(await page.$('#grafico svg'), null);
  assert.ok(await page.$eval('button[data-file="0"]', (e) => e.disabled));
  // A combination's own bad value is marked in its row; covers deeper than h at theirs.
  await typeInto(page, '#campo-b', '300');
  await typeInto(page, '#combinazioni tr:nth-child(2) input[name="M_Ed"]', '2x');
  assert.equal(await page.$eval('#combinazioni tr:nth-child(2) input[name="M_Ed"]', (e) => e.getAttribute('aria-invalid')), 'true');
  await typeInto(page, '#combinazioni tr:nth-child(2) input[name="M_Ed"]', '290');
  await typeInto(page, '#campo-c_top', '480');
  assert.match(await page.$eval('#campo-c_bot-errore', (e) => e.textContent), /^c_top \+ c_bot = 520 deve essere minore di h = 500/);
  // The core names the columns a problem concerns: both covers are marked.
  for (const name of ['c_top', 'c_bot']) assert.equal(await page.$eval(`#campo-${name}`, (e) => e.getAttribute('aria-invalid')), 'true');
  await typeInto(page, '#campo-c_top', '40');
  assert.equal((await resultRows(page)).length, 2);
  assert.ok(!(await page.$eval('button[data-file="0"]', (e) => e.disabled)));
  assert.deepEqual(page.failures, []);
  await page.close();
});

test('a data file picked and a table dropped are read by the programs\' readers', async () => {
  const page = await openPage();
  const picker = await page.$('#apri');
  await picker.uploadFile(join(root, 'examples/trave.txt'));
  await page.waitForFunction(() => document.querySelector('#campo-project').value === 'Trave T1 - sezione in campata');
  assert.equal(await page.evaluate(() => window.dominio.tableName), 'trave.csv');
  assert.deepEqual((await resultRows(page)).map((r) => r.cells[7]), ['verificata']);
  // A data file that ends early: the reader's message.
  writeFileSync(join(folder, 'corto.txt'), 'Trave\n300\n500\n');
  await picker.uploadFile(join(folder, 'corto.txt'));
  await page.waitForFunction(() => document.querySelector('#messaggio-file').textContent.startsWith('corto.txt: Invalid input'));
  // Hostile files: a program's bytes as a table and as a data file, a table of quotes never closed.
  const hostile = readFileSync(process.execPath).subarray(0, 200000);
  writeFileSync(join(folder, 'binario.csv'), hostile);
  writeFileSync(join(folder, 'binario.txt'), hostile);
  writeFileSync(join(folder, 'virgolette.csv'), 'project;b;h;c_top;c_bot;A_top;A_bot;fyk;Rck;N_Ed;M_Ed;eps_cu;eps_su;kc\n"' + 'x;'.repeat(50000));
  for (const name of ['binario.csv', 'binario.txt', 'virgolette.csv']) {
    await picker.uploadFile(join(folder, name));
    await page.waitForFunction((file) => document.querySelector('#messaggio-file').textContent.startsWith(file + ':'), {}, name);
  }
  assert.deepEqual(page.failures, []);
  // A table dropped on the page: its first section's rows become the combinations.
  const table = readFileSync(join(root, 'examples/sezioni.csv'), 'latin1');
  await page.evaluate((text) => {
    const data = new DataTransfer();
    data.items.add(new File([text], 'sezioni.csv', { type: 'text/csv' }));
    document.querySelector('main').dispatchEvent(new DragEvent('drop', { dataTransfer: data, bubbles: true, cancelable: true }));
  }, table);
  await page.waitForFunction(() => window.dominio.tableName === 'sezioni.csv');
  const rows = await resultRows(page);
  const batchLines = batch(['--format', 'jsonl', join(root, 'examples/sezioni.csv')]).stdout.split('\n');
  assert.ok(rows.length >= 1);
  rows.forEach((row, k) => assert.equal(row.record.replace('"source":"sezioni.csv"', ''),
                                        batchLines[k].replace(/"source":"[^"]*"/, '')));
  await page.close();
});

/** The worked example with the data file's own parameters, as a link. */
const fileModelExample = '#project=Trave%20T1&b=300&h=500&c_top=40&c_bot=40&A_top=942&A_bot=1256&fyk=430&Rck=30' +
                         '&eps_cu=-0.0035&eps_su=0.01&kc=0.85&N_Ed=-1000&M_Ed=200&N_Ed=-1000&M_Ed=290';

test('the files the page writes are the programs\' files, byte for byte', async () => {
  const downloads = join(folder, 'scaricati');
  const page = await openPage(fileModelExample, await browser.createBrowserContext({ downloadBehavior: { policy: 'allow', downloadPath: downloads } }));
  for (const kind of ['tabella', '3', '2', '1', '0']) await page.click(`button[data-file="${kind}"]`);
  const expected = ['Dati Dominio N-M.csv', 'sezione-1.svg', 'sezione-risultati.csv', 'sezione-risultati.jsonl', 'sezione.csv'];
  for (let wait = 0; wait < 100 && !expected.every((name) => existsSync(join(downloads, name))); ++wait)
    await new Promise((done) => setTimeout(done, 50));
  assert.deepEqual(readdirSync(downloads).sort(), expected);
  const file = (name) => readFileSync(join(downloads, name));
  const run = (args) => spawnSync(batchPath, args, { cwd: downloads, maxBuffer: 1 << 28 });
  assert.deepEqual(file('sezione-risultati.jsonl'), run(['--format', 'jsonl', 'sezione.csv']).stdout);
  assert.deepEqual(file('sezione-risultati.csv'), run(['--format', 'csv', 'sezione.csv']).stdout);
  run(['--svg', 'svg', '--tables', 'tabelle', 'sezione.csv']);
  assert.deepEqual(file('sezione-1.svg'), readFileSync(join(downloads, 'svg/sezione-1.svg')));
  assert.deepEqual(file('Dati Dominio N-M.csv'), readFileSync(join(downloads, 'tabelle/sezione-1.csv')));
  // The report: the batch's, but for the date, the program's name and where
  // its rows come from: the page itself, not a table name it made up.
  run(['--report', 'relazione.html', 'sezione.csv']);
  const report = Buffer.from(await page.evaluate(() => [...window.dominio.fileOfCheck(4)])).toString('utf8');
  const withoutDate = (text) => text.replace(/Data: [^&]*&middot; Programma: [^<]*/, '').replace(/@top-right \{ content: "[^"]*"/, '');
  assert.equal(withoutDate(report).replaceAll('dominio-mn.html, rig', 'sezione.csv, rig'),
    withoutDate(readFileSync(join(downloads, 'relazione.html'), 'utf8')));
  assert.match(report, /Programma: dominio-mn\.html \d/);
  assert.match(report, /\(dominio-mn\.html, righe 1&ndash;2\)/);
  assert.doesNotMatch(report, /sezione\.csv/);
  // The report's button opens it in a window of its own, ready to print.
  const opened = new Promise((done) => page.browserContext().once('targetcreated', done));
  await page.click('button[data-file="4"]');
  const window = await (await opened).page();
  await window.waitForFunction(() => document.title.startsWith('Verifica a presso-flessione retta'));
  assert.equal(await window.$$eval('section', (all) => all.length), 1, 'one page for the section and its combinations');
  await page.close();
});

/** A random table of 1000 rows: sections of every shape, codes, classes and bad rows among them. */
function randomTable() {
  let seed = 20261216;
  const random = () => ((seed = (seed * 1103515245 + 12345) % 2147483648) / 2147483648);
  const pick = (list) => list[Math.floor(random() * list.length)];
  const between = (low, high, decimals) => (low + (high - low) * random()).toFixed(decimals);
  const lines = ['project;label;b;h;c_top;c_bot;A_top;A_bot;fyk;Rck;N_Ed;M_Ed;eps_cu;eps_su;kc;norma;cls;acciaio;legge_acciaio'];
  for (let k = 0; k < 1000; ++k) {
    const h = between(200, 1200, 0);
    lines.push([`Sezione ${k}`, pick(['', 'SLU']), between(150, 800, 0), h, between(20, 80, 0), between(20, 80, 0),
                pick(['0', between(0, 4000, 1)]), between(0, 4000, 1), pick(['430', '450', between(300, 500, 2)]),
                between(20, 60, 1), between(-8000, 3000, 2), between(-900, 900, 4), pick(['-0.0035', between(-0.0045, -0.0025, 5)]),
                pick(['0.01', '0.0675', between(0.002, 0.08, 4)]), pick(['0.85', '1', '0.7']), pick(['', '', 'ntc2018', 'ec2']),
                pick(['', '', 'C25/30', 'C45/55', 'C70/85', 'C90/105', 'C33/41']), pick(['', 'B450C', 'B450A']),
                pick(['', '', 'a', 'b', 'c'])].join(';'));
  }
  return lines.join('\n') + '\n';
}

test('a random 1000-row table gives the batch\'s JSON lines, every field equal', async () => {
  const table = randomTable();
  writeFileSync(join(folder, 'casuale.csv'), table);
  const expected = batch(['--format', 'jsonl', 'casuale.csv']).stdout;
  const page = await openPage();
  const lines = await page.evaluate((text) => window.dominio.checkTable(text, 'casuale.csv').rows.map((r) => r.record + '\n').join(''), table);
  const got = lines.split('\n'), want = expected.split('\n');
  assert.equal(got.length, 1001);
  for (let k = 0; k < want.length; ++k) assert.equal(got[k], want[k], `row ${k + 1}`);
  assert.ok(want.filter((line) => line.includes('"code":"ec2"') && line.includes('"error":null')).length > 50);
  await page.close();
});

// Sections as drawn and biaxial actions: a random table of 400 rows naming
// three sections of a file (some with a code of the table's own, some
// outside their N range), the page's records equal the batch's.
test('a random 400-row table of sections as drawn gives the batch\'s JSON lines', async () => {
  const sections = 'sezione P1\nrettangolo 400 600\nbarre linea -150 -250 150 -250 3 25\nbarre linea -150 250 150 250 3 25\n' +
    'barre linea -150 -125 -150 125 2 20\nbarre linea 150 -125 150 125 2 20\nnorma ntc2018\ncls C30/37\nacciaio B450C\n\n' +
    'sezione L\npoligono 0 0 600 0 600 250 250 250 250 600 0 600\nbarre linea 50 50 550 50 4 20\n' +
    'barre linea 50 200 550 200 4 20\nbarra_area 50 375 314.16\nbarra_area 200 550 314.16\n\n' +
    'sezione palo\ncerchio 800 48\nforo cerchio 500 48\nbarre cerchio 0 0 325 14 20 7.5\nnorma ec2\ncls C25/30\n\n' +
    'sezione muro\nrettangolo 300 1000\nnorma ntc2018\ncls C25/30\n';
  let seed = 7;
  const random = () => ((seed = (seed * 1103515245 + 12345) % 2147483648) / 2147483648);
  const between = (low, high) => (low + (high - low) * random()).toFixed(4);
  const lines = ['project;label;sezione;N_Ed;Mx_Ed;My_Ed;norma;cls;acciaio;legge_acciaio'];
  for (let k = 0; k < 400; ++k)
    lines.push([`Pilastro ${k}`, '', ['P1', 'L', 'palo'][k % 3], between(-7000, 2000), between(-350, 350),
                k % 5 === 0 ? '' : between(-350, 350), k % 3 === 1 ? 'ntc2018' : '', k % 3 === 1 ? 'C35/45' : '',
                k % 3 === 1 ? 'B450C' : '', ['', 'a', 'b', 'c'][k % 4]].join(';'));
  // A wall without bars and without steel: no steel's number asked, none stated.
  for (let k = 0; k < 40; ++k)
    lines.push([`Muro ${k}`, '', 'muro', between(-4000, 0), between(-400, 400), between(-100, 100), '', '', '', ''].join(';'));
  const table = lines.join('\n') + '\n';
  writeFileSync(join(folder, 'sezioni-casuali.txt'), sections);
  writeFileSync(join(folder, 'azioni-casuali.csv'), table);
  const expected = batch(['--sezioni', 'sezioni-casuali.txt', '--format', 'jsonl', 'azioni-casuali.csv']).stdout;
  const page = await openPage();
  const got = await page.evaluate((text, file) => {
    window.dominio.setSections(file, 'sezioni-casuali.txt');
    return window.dominio.checkTable(text, 'azioni-casuali.csv').rows.map((r) => r.record + '\n').join('');
  }, table, sections);
  const gotLines = got.split('\n'), want = expected.split('\n');
  assert.equal(want.length, 441);
  assert.equal(want.filter((line) => line.includes('"sezione":"muro"') && line.includes('"fyk":null') &&
                                     line.includes('"exact_check":')).length, 40);
  for (let k = 0; k < want.length; ++k) assert.equal(gotLines[k], want[k], `row ${k + 1}`);
  assert.ok(want.filter((line) => line.includes('"exact_check":true')).length > 50);
  assert.ok(want.filter((line) => line.includes('"exact_check":false')).length > 50);
  await page.close();
});

test('by keyboard alone: labels, tab order, Enter adds a combination', async () => {
  const page = await openPage();
  const unlabelled = await page.$$eval('input, select, button', (all) =>
    all.filter((e) => !e.labels?.length && !e.getAttribute('aria-label') && !e.textContent.trim()).map((e) => e.outerHTML));
  assert.deepEqual(unlabelled, []);
  const order = [];
  for (let k = 0; k < 16; ++k) {
    await page.keyboard.press('Tab');
    order.push(await page.evaluate(() => document.activeElement.id || document.activeElement.name));
  }
  const fields = ['campo-project', 'campo-b', 'campo-h', 'campo-c_top', 'campo-c_bot', 'campo-A_top', 'campo-A_bot'];
  assert.deepEqual(order.filter((id) => fields.includes(id)), fields);
  await page.focus('#combinazioni tr:last-child input[name="M_Ed"]');
  await page.keyboard.press('Enter');
  assert.equal(await page.evaluate(() => document.activeElement.name), 'label');
  await page.keyboard.type('SLU 3');
  await page.keyboard.press('Tab');
  await page.keyboard.type('-2000');
  await page.keyboard.press('Tab');
  await page.keyboard.type('100');
  const rows = await resultRows(page);
  assert.equal(rows.length, 3);
  assert.deepEqual(rows[2].cells.slice(1, 4), ['SLU 3', '-2000,00', '100,00']);
  await page.close();
});

test('a link carries the section; the page keeps it and remembers the last one', async () => {
  const link = '#project=Trave%20T1&b=300&h=500&c_top=40&c_bot=40&A_top=942&A_bot=1256&fyk=430&Rck=30&eps_cu=-0.0035' +
               '&eps_su=0.01&kc=0.85&N_Ed=-1000&M_Ed=200&N_Ed=-1000&M_Ed=290';
  const context = await browser.createBrowserContext();
  const page = await openPage(link, context);
  assert.deepEqual((await resultRows(page)).map((r) => r.cells[7]), ['verificata', 'NON verificata']);
  await typeInto(page, '#campo-b', '350,5');
  await page.waitForFunction(() => location.hash.includes('&b=350.5&'));
  await page.close();
  const again = await openPage('', context);
  assert.equal(await again.$eval('#campo-b', (e) => e.value), '350.5');
  assert.equal((await resultRows(again)).length, 2);
  await again.close();
});

test('recomputed and redrawn within a frame for ten combinations; screenshots', async () => {
  const link = '#project=P&b=300&h=500&c_top=40&c_bot=40&A_top=942&A_bot=1256&fyk=430&Rck=30&eps_cu=-0.0035&eps_su=0.01&kc=0.85' +
               Array.from({ length: 10 }, (_, k) => `&N_Ed=${-2000 + 250 * k}&M_Ed=${50 + 20 * k}`).join('');
  const page = await openPage(link);
  // Each edit made as a frame begins: the script's work (check, results, diagram), and the time
  // until that frame has been drawn with it (the first task after the frame).
  const measureEdits = (selector, values) => page.evaluate(async (selector, values) => {
    const input = document.querySelector(selector);
    const work = [], painted = [];
    const channel = new MessageChannel();
    for (let k = 0; k < 30; ++k) {
      await new Promise((done) => requestAnimationFrame(() => {
        const start = performance.now();
        input.value = values[k % values.length];
        input.dispatchEvent(new Event('input', { bubbles: true }));
        work.push(performance.now() - start);
        channel.port1.onmessage = () => { painted.push(performance.now() - start); done(); };
        channel.port2.postMessage(0);
      }));
    }
    return [work.sort((a, b) => a - b), painted.sort((a, b) => a - b)];
  }, selector, values);
  const [work, painted] = await measureEdits('#campo-b', ['300', '301', '302', '303', '304', '305', '306']);
  console.log(`# an edit with 10 combinations: script ${work[15].toFixed(1)} ms, drawn ${painted[15].toFixed(1)} ms ` +
              `after it (medians; worst ${painted[29].toFixed(1)} ms)`);
  assert.equal((await resultRows(page)).length, 10);
  await page.screenshot({ path: join(root, 'build/pagina-1280.png') });
  await page.setViewport({ width: 768, height: 1024 });
  assert.ok(await page.evaluate(() => document.documentElement.scrollWidth <= 768), 'no sideways scrolling at 768 px');
  await page.screenshot({ path: join(root, 'build/pagina-768.png') });
  // The 12-bar column as drawn under ten biaxial combinations: an edit of its section file's text
  // checks every combination and draws the section, the cuts at each N and the N-M curves again.
  const column = 'sezione P1\nrettangolo 400 600\nbarra -150 -250 25\nbarra 150 -250 25\nbarra -150 250 25\nbarra 150 250 25\n' +
    'barre linea 0 -250 0 250 2 20\nbarre linea -150 -125 -150 125 3 20\nbarre linea 150 -125 150 125 3 20\nnorma ntc2018\ncls C30/37\nacciaio B450C\n';
  await page.setViewport({ width: 1280, height: 800 });
  await page.goto(pageUrl + '#forma=disegnata&sezioni=' + encodeURIComponent(column) +
    Array.from({ length: 10 }, (_, k) => `&N_Ed=${-3000 + 300 * k}&M_Ed=${40 * k - 200}&My_Ed=${150 - 30 * k}`).join(''));
  await page.waitForSelector('html[data-pronta]');
  assert.equal((await resultRows(page)).length, 10);
  const [drawnWork, drawnPainted] = await measureEdits('#testo-sezione', [column, column.replace('25\n', '26\n'), column.replace('400 600', '410 600')]);
  console.log(`# an edit of the 12-bar column as drawn with 10 biaxial combinations: script ${drawnWork[15].toFixed(1)} ms, ` +
              `drawn ${drawnPainted[15].toFixed(1)} ms after it (medians; worst ${drawnPainted[29].toFixed(1)} ms)`);
  assert.equal((await resultRows(page)).length, 10);
  await page.screenshot({ path: join(root, 'build/pagina-disegnata-1280.png') });
  assert.deepEqual(networkRequests, [], 'no request left the page');
  await page.close();
});

test('one story under a code: no twelve nodes, the materials resolved beside the choice, unused fields off', async () => {
  // A new section: NTC 2018, C25/30, B450C, the materials in view at 1280 × 800.
  const page = await openPage();
  assert.equal(await page.$eval('#campo-norma', (e) => e.value), 'ntc2018');
  assert.equal(await page.$eval('#campo-cls', (e) => e.value), 'C25/30');
  assert.equal(await page.$eval('#campo-acciaio', (e) => e.value), 'B450C');
  const materials = await page.$eval('#campi-materiali', (e) => e.getBoundingClientRect().top);
  assert.ok(materials < 800, `the materials start ${materials} px down`);
  // The core's values, beside the choice.
  assert.match(await page.$eval('#valori-materiali', (e) => e.textContent),
    /^fcd 14,17 MPa · εc2 2,00 ‰ · εcu2 3,50 ‰ · n 2,000 · fyd 391,30 MPa · legge a, k 1,15 · εud 67,50 ‰$/);
  // A factor out of its range is marked at its own field, the columns coming from the core.
  await typeInto(page, '#campo-gamma_s', '2');
  assert.equal(await page.$eval('#campo-gamma_s', (e) => e.getAttribute('aria-invalid')), 'true');
  assert.match(await page.$eval('#campo-gamma_s-errore', (e) => e.textContent), /^gamma_s = 2 fuori dall'intervallo ammesso/);
  await typeInto(page, '#campo-gamma_s', '');
  assert.equal((await resultRows(page)).length, 2);
  // Fields the code does not use are disabled, and say so.
  for (const name of ['Rck', 'eps_cu', 'eps_su', 'kc', 'fyk'])
    assert.ok(await page.$eval(`#campo-${name}`, (e) => e.disabled && e.title !== ''), name);
  // No twelve-node construct: no nodes, no box check in the interactive program's words, no node file.
  assert.match(await page.$eval('#limiti', (e) => e.textContent), /i 12 nodi .* non si applicano/);
  assert.doesNotMatch(await page.$eval('body', (e) => e.textContent), /verrà disegnato a video/);
  assert.equal(await page.$$eval('#grafico #nodi, #grafico #numeri-nodi', (all) => all.length), 0);
  assert.ok(await page.$eval('button[data-file="3"]', (e) => e.disabled));
  // Another spelling of the same choice, as a link or a file gives it: the batch's verdict.
  const spelled = await openPage('#project=P&b=300&h=500&c_top=40&c_bot=40&A_top=942&A_bot=1256&norma=NTC2018&cls=c25/30' +
                                 '&acciaio=b450c&legge_acciaio=C&N_Ed=-1000&M_Ed=250');
  const [row] = await resultRows(spelled);
  const table = await spelled.evaluate(() => window.dominio.tableText());
  writeFileSync(join(folder, 'grafie.csv'), table);
  assert.equal(row.record.replace('"source":"sezione.csv"', '"source":"grafie.csv"') + '\n', batch(['--format', 'jsonl', 'grafie.csv']).stdout);
  assert.match(row.record, /"steel_law":"c"/);
  // Back to the file's parameters: the material fields are off, the nodes back beside the exact verdict.
  await page.select('#campo-norma', '');
  for (const name of ['Rck', 'eps_cu', 'eps_su', 'kc']) await typeInto(page, `#campo-${name}`, { Rck: '30', eps_cu: '-0,0035', eps_su: '0,01', kc: '0,85' }[name]);
  await typeInto(page, '#campo-fyk', '430');
  assert.ok(await page.$eval('#campo-cls', (e) => e.disabled));
  assert.match(await page.$eval('#limiti', (e) => e.textContent), /entro i limiti dei nodi 1, 4, 7, 10; verifica esatta: verificata \(governa\)/);
  assert.deepEqual([...page.failures, ...spelled.failures], []);
  await page.close();
  await spelled.close();
});

// A section as drawn, by keyboard alone: the form's choice, a model, the
// file's text mended, Mx and My typed; the records are the batch's on the
// section file and the table the page downloads; a link carries it all.
test('a section as drawn by keyboard: the batch\'s records on the files it downloads, and a link', async () => {
  const downloads = join(folder, 'disegnata');
  const page = await openPage('', await browser.createBrowserContext({ downloadBehavior: { policy: 'allow', downloadPath: downloads } }));
  await page.focus('#forma');
  await page.keyboard.press('ArrowDown');
  assert.equal(await page.$eval('#forma', (e) => e.value), 'disegnata');
  assert.ok(await page.$eval('#sezione-rettangolare', (e) => e.hidden));
  // The column with bars on four sides is there to start from: now an L wall end instead, by its model.
  await page.keyboard.press('Tab');
  assert.equal(await page.evaluate(() => document.activeElement.id), 'modello');
  for (let k = 0; k < 3; ++k) await page.keyboard.press('ArrowDown');
  assert.match(await page.$eval('#testo-sezione', (e) => e.value), /^sezione L1\npoligono 0 0 600 0/);
  // Its fields make the text anew: a longer leg, a field that is not a number (said there, the text kept).
  const selectAllAndType = async (text) => {
    await page.keyboard.down('Control');
    await page.keyboard.press('a');
    await page.keyboard.up('Control');
    await page.keyboard.type(text);
  };
  await page.keyboard.press('Tab');
  assert.equal(await page.evaluate(() => document.activeElement.id), 'modello-a');
  await selectAllAndType('700');
  assert.match(await page.$eval('#testo-sezione', (e) => e.value), /^sezione L1\npoligono 0 0 700 0 700 250 250 250 250 600 0 600\nbarre linea 50 50 650 50 4 20\n/);
  await page.keyboard.type('x');
  assert.equal(await page.$eval('#modello-a + .errore-campo', (e) => e.textContent), 'serve un numero');
  assert.equal(await page.$eval('#modello-a', (e) => e.getAttribute('aria-invalid')), 'true');
  assert.match(await page.$eval('#testo-sezione', (e) => e.value), /poligono 0 0 700 0/);
  await selectAllAndType('600');
  assert.equal(await page.$eval('#modello-a + .errore-campo', (e) => e.textContent), '');
  // A bar the model does not place, in the extra bars' table: added, mistyped, mended, removed.
  const bars = () => page.$$eval('#grafico svg .barre circle', (all) => all.length);
  const modelBars = await bars();
  assert.ok(modelBars >= 12, `${modelBars} bars drawn`);
  await page.focus('#aggiungi-barra');
  await page.keyboard.press('Enter');
  assert.equal(await page.evaluate(() => document.activeElement.getAttribute('aria-label')), 'x della barra 1 [mm]');
  await page.keyboard.type('100');
  await page.keyboard.press('Tab');
  await page.keyboard.type('400');
  await page.keyboard.press('Tab');
  await page.keyboard.type('1x');
  assert.equal(await page.$eval('#errori-barre-extra', (e) => e.textContent), 'barra 1: servono tre numeri (x, y, Ø)');
  // The text keeps its last sound state, as for a model's field.
  assert.match(await page.$eval('#testo-sezione', (e) => e.value), /barra 100 400 1\n/);
  await page.keyboard.press('Backspace');
  await page.keyboard.type('6');
  assert.match(await page.$eval('#testo-sezione', (e) => e.value), /barra 100 400 16\n$/);
  assert.equal(await page.$eval('#errori-barre-extra', (e) => e.textContent), '');
  assert.equal(await bars(), modelBars + 1);
  await page.keyboard.press('Tab');
  assert.equal(await page.evaluate(() => document.activeElement.getAttribute('aria-label')), 'togli la barra 1');
  await page.keyboard.press('Enter');
  assert.equal(await page.evaluate(() => document.activeElement.id), 'aggiungi-barra');
  assert.doesNotMatch(await page.$eval('#testo-sezione', (e) => e.value), /barra 100/);
  // A mistake in the text: the reader's message beside it, no result.
  await page.focus('#testo-sezione');
  await page.keyboard.down('Control');
  await page.keyboard.press('End');
  await page.keyboard.up('Control');
  await page.keyboard.type('barra 5000 0 20\n');
  assert.match(await page.$eval('#errori-sezione', (e) => e.textContent), /riga 7: barra in \(5000, 0\) fuori dal calcestruzzo/);
  assert.equal((await resultRows(page)).length, 0);
  for (let k = 0; k < 'barra 5000 0 20\n'.length; ++k) await page.keyboard.press('Backspace');
  assert.equal(await page.$eval('#errori-sezione', (e) => e.textContent), '');
  // Two combinations with both moments: Mx and My columns in each row.
  const combination = async (k, values) => {
    for (const [name, value] of Object.entries(values)) {
      await page.focus(`#combinazioni tbody tr:nth-child(${k}) input[name="${name}"]`);
      await page.keyboard.down('Control');
      await page.keyboard.press('a');
      await page.keyboard.up('Control');
      await page.keyboard.type(value);
    }
  };
  await combination(1, { N_Ed: '-2370,512144', M_Ed: '368,0399195', My_Ed: '368,0399195' });
  await combination(2, { N_Ed: '-271,510218', M_Ed: '131,5687222', My_Ed: '-227,8837116' });
  const rows = await resultRows(page);
  assert.equal(rows.length, 2);
  // The model writes no materials: the Materials box's are the check's and the files' (one source).
  assert.doesNotMatch(await page.$eval('#testo-sezione', (e) => e.value), /^(norma|cls|acciaio) /m);
  assert.equal(await page.$eval('#materiali-del-file', (e) => e.textContent), '');
  for (const kind of ['sezioni', 'tabella', '0', '2']) await page.click(`button[data-file="${kind}"]`);
  const expected = ['sezione-1.svg', 'sezione-risultati.jsonl', 'sezione.csv', 'sezioni.txt'];
  for (let wait = 0; wait < 100 && !expected.every((name) => existsSync(join(downloads, name))); ++wait)
    await new Promise((done) => setTimeout(done, 50));
  assert.deepEqual(readdirSync(downloads).sort(), expected);
  const run = (args) => spawnSync(batchPath, args, { cwd: downloads, maxBuffer: 1 << 28 });
  const records = run(['--sezioni', 'sezioni.txt', '--format', 'jsonl', 'sezione.csv']).stdout;
  assert.deepEqual(readFileSync(join(downloads, 'sezione-risultati.jsonl')), records);
  assert.equal(rows.map((r) => r.record + '\n').join(''), records.toString('utf8'));
  assert.match(records.toString('utf8'), /"sezione":"L1","my_ed":368.0399195,"alpha_ed":45/);
  run(['--sezioni', 'sezioni.txt', '--svg', 'svg', 'sezione.csv']);
  assert.deepEqual(readFileSync(join(downloads, 'sezione-1.svg')), readFileSync(join(downloads, 'svg/sezione-1.svg')));
  assert.equal(await page.$$eval('#grafico path.combinazione', (marks) => marks.length), 2 * 2 + 2);
  // Each combination's mark in either panel tells its values, found by the id the core gives it.
  for (const id of ['#combinazione-2', '#nm-combinazione-2']) {
    await page.hover(id);
    assert.match(await page.$eval('#suggerimento', (e) => (e.hidden ? '' : e.textContent)),
                 /^Comb\. 2\nNEd = -271,51 kN, MxEd = 131,57, MyEd = -227,88 kN·m/);
  }
  // The link reproduces the check in a new tab.
  await page.evaluate(() => new Promise((done) => setTimeout(done, 200)));
  const link = await page.evaluate(() => location.hash);
  assert.match(link, /forma=disegnata&project=Trave%20T1&sezioni=sezione%20L1/);
  const again = await openPage(link);
  assert.deepEqual((await resultRows(again)).map((r) => r.record), rows.map((r) => r.record));
  assert.equal(await again.$eval('#forma', (e) => e.value), 'disegnata');
  assert.deepEqual([...page.failures, ...again.failures], []);
  await again.close();
  await page.close();
});

test('hostile links, memories and files never stop the page', async () => {
  for (const fragment of ['#toString=1', '#__proto__=1', '#constructor=1', '#x(=1', '#%E0%A4%A=1&b=%', '#N_Ed=1&__proto__=2&label=x']) {
    const page = await openPage(fragment);
    assert.deepEqual(page.failures, [], fragment);
    assert.ok(await page.$('#combinazioni'), fragment);
    await page.close();
  }
  // A remembered section that does not read: dropped with a word, a new section instead.
  for (const saved of ['{not json', '{"link":5}', '"text"', '{"link":"toString=1&x(=2","tableName":"../../x"}']) {
    const context = await browser.createBrowserContext();
    const first = await openPage('', context);
    // The page remembers its own section a moment after it starts: only then is the hostile memory written,
    // or the page's own would replace it (on a loaded machine the test once read that one back).
    await first.waitForFunction(() => localStorage.getItem('dominio-mn.sezione') !== null);
    await first.evaluate((text) => { localStorage.setItem('dominio-mn.sezione', text); }, saved);
    await first.close();
    const page = await openPage('', context);
    assert.deepEqual(page.failures, [], saved);
    assert.ok((await resultRows(page)).length >= 0, saved);
    if (!saved.includes('toString')) assert.match(await page.$eval('#messaggio-file', (e) => e.textContent), /ricordata non si legge/, saved);
    await page.close();
  }
  // A table of 100 MB dropped: a clear message, and the page goes on working.
  const page = await openPage(fileModelExample);
  await page.evaluate(() => {
    const data = new DataTransfer();
    data.items.add(new File([new Uint8Array(100 * 1048576).fill(59)], 'enorme.csv', { type: 'text/csv' }));
    document.querySelector('main').dispatchEvent(new DragEvent('drop', { dataTransfer: data, bubbles: true, cancelable: true }));
  });
  await page.waitForFunction(() => document.querySelector('#messaggio-file').textContent.startsWith('enorme.csv: 100 MB'));
  await typeInto(page, '#campo-b', '310');
  assert.equal((await resultRows(page)).length, 2);
  assert.ok(!(await page.$eval('button[data-file="0"]', (e) => e.disabled)));
  assert.deepEqual(page.failures, []);
  await page.close();
});

test('ten thousand combinations pasted are checked, the first thousand shown; a phone\'s width scrolls no sideways', async () => {
  const page = await openPage(fileModelExample);
  const lines = Array.from({ length: 10000 }, (_, k) => `T12 campata - SLU ${k + 1}\t${-2000 + (k % 250) * 10}\t${(k % 97) * 2}`).join('\n');
  const took = await page.evaluate((text) => {
    const start = performance.now();
    const data = new DataTransfer();
    data.setData('text/plain', text);
    document.querySelector('#combinazioni input[name="N_Ed"]').dispatchEvent(new ClipboardEvent('paste', { clipboardData: data, bubbles: true, cancelable: true }));
    return new Promise((done) => requestAnimationFrame(() => setTimeout(() => done(performance.now() - start), 0)));
  }, lines);
  console.log(`# 10 000 combinations pasted: shown ${took.toFixed(0)} ms after the paste`);
  assert.equal(await page.$$eval('#tabella-esiti tbody tr', (rows) => rows.length), 1000);
  assert.equal(await page.$$eval('#combinazioni tbody tr', (rows) => rows.length), 1000);
  assert.match(await page.$eval('#combinazioni-altre', (e) => e.textContent), /^E altre 9000 combinazioni/);
  // Every one of them is in the table the page writes.
  assert.equal((await page.evaluate(() => window.dominio.tableText())).trim().split('\n').length, 10001);
  assert.match(await page.$eval('#conteggio', (e) => e.textContent), /^\d+ di 10000 combinazioni verificate; qui le prime 1000/);
  // The picture is the batch's first: its first 1000 rows.
  assert.equal(await page.$$eval('#grafico #azioni path', (marks) => marks.length), 1000);
  // The figure is printed above (about 1.1 s here, 2 s the aim); a machine's load must not fail the
  // run, only a page that stalls.
  assert.ok(took < 15000, `${took} ms`);
  // A name is read whole, not cut at a dozen characters.
  const name = await page.$eval('#combinazioni tbody tr:nth-child(3) input[name="label"]', (e) => [e.value, e.clientWidth, e.scrollWidth]);
  assert.equal(name[0], 'T12 campata - SLU 3');
  assert.ok(name[2] <= name[1] + 1, `the name needs ${name[2]} px, has ${name[1]}`);
  await page.close();
  for (const width of [360, 390]) {
    const phone = await openPage(fileModelExample, null, { width, height: 800 });
    assert.ok(await phone.evaluate(() => document.documentElement.scrollWidth <= window.innerWidth),
      `${width} px: the page is ${await phone.evaluate(() => document.documentElement.scrollWidth)} px wide`);
    const cut = await phone.$$eval('#modulo input, #modulo select', (all) =>
      all.filter((e) => e.getBoundingClientRect().right > window.innerWidth + 0.5).map((e) => e.name || e.id));
    assert.deepEqual(cut, [], `${width} px`);
    if (width === 360) await phone.screenshot({ path: join(root, 'build/pagina-360.png'), fullPage: true });
    await phone.close();
  }
});

test('a section as drawn from the batch\'s files, with its project; N, Mx, My pasted; links too long or mistyped', async () => {
  const page = await openPage();
  // The batch's section file and actions table, opened as files: the drawn form, its text and its combinations.
  const open = (name, text) => page.evaluate(([name, text]) => {
    const data = new DataTransfer();
    data.items.add(new File([text], name));
    document.querySelector('main').dispatchEvent(new DragEvent('drop', { dataTransfer: data, bubbles: true, cancelable: true }));
  }, [name, text]);
  const sections = readFileSync(join(root, 'examples/colonne.txt'), 'utf8');
  await open('colonne.txt', sections);
  await page.waitForFunction(() => document.querySelector('#messaggio-file').textContent.startsWith('colonne.txt: file delle sezioni'));
  assert.equal(await page.$eval('#forma', (e) => e.value), 'disegnata');
  assert.match(await page.$eval('h1', (e) => e.textContent), /^Verifica a presso-flessione deviata \(N, Mx, My\)/);
  assert.equal(await page.$eval('#testo-sezione', (e) => e.value), sections);
  const actions = readFileSync(join(root, 'examples/azioni.csv'), 'utf8');
  await open('azioni.csv', actions);
  await page.waitForFunction(() => /^azioni\.csv: \d+ combinazioni della sezione P1/.test(document.querySelector('#messaggio-file').textContent));
  const firstRows = actions.split('\n').slice(1).filter((line) => line.split(';')[2] === 'P1');
  assert.equal((await resultRows(page)).length, firstRows.length);
  // Its project is a field of its own: in the table, the link and the report.
  assert.equal(await page.$eval('#campo-project', (e) => e.value), 'Pilastro P1');
  await typeInto(page, '#campo-project', 'Scuola media');
  assert.match(await page.evaluate(() => window.dominio.tableText()), /\nScuola media;SLU 1;P1;-1500;200;120\n/);
  assert.match(decodeURIComponent(await page.evaluate(() => new Promise((done) => setTimeout(() => done(location.hash), 300)))),
               /project=Scuola media&sezioni=/);
  assert.match(Buffer.from(await page.evaluate(() => Array.from(window.dominio.fileOfCheck(4)))).toString('utf8'), /Scuola media/);
  // A FEM export's N, Mx, My pasted into a combination's N: each value in its own column.
  const paste = (selector, text) => page.evaluate(([selector, text]) => {
    const data = new DataTransfer();
    data.setData('text/plain', text);
    document.querySelector(selector).dispatchEvent(new ClipboardEvent('paste', { clipboardData: data, bubbles: true, cancelable: true }));
  }, [selector, text]);
  await paste('#combinazioni tbody tr:nth-child(1) input[name="N_Ed"]', '-1850\t95\t30\n-1700\t-80\t12');
  const pasted = await page.$$eval('#combinazioni tbody tr', (rows) => rows.slice(0, 2).map((row) =>
    [...row.querySelectorAll('input')].map((input) => input.value)));
  assert.deepEqual(pasted, [['SLU 1', '-1850', '95', '30'], ['SLV Ex+0.3Ey', '-1700', '-80', '12']]);
  assert.match((await resultRows(page))[0].record, /"n_ed":-1850,"m_ed":95,.*"my_ed":30/);
  // Into a name: a number is refused there, with a word, and nothing changes.
  await paste('#combinazioni tbody tr:nth-child(1) input[name="label"]', '-900\t10\t10');
  assert.match(await page.$eval('#combinazioni tbody tr:nth-child(1) .errore-campo', (e) => e.textContent), /incollarli nella cella N/);
  assert.equal(await page.$eval('#combinazioni tbody tr:nth-child(1) input[name="N_Ed"]', (e) => e.value), '-1850');
  // A section text beyond the page's bound: said beside it, no result, no abort; the page goes on.
  await page.$eval('#testo-sezione', (e, text) => { e.value = text; e.dispatchEvent(new Event('input', { bubbles: true })); },
                   sections + '# ' + 'x'.repeat(300000) + '\n');
  assert.match(await page.$eval('#errori-sezione', (e) => e.textContent), /oltre i 262144 che la pagina verifica/);
  assert.equal((await resultRows(page)).length, 0);
  await page.$eval('#testo-sezione', (e, text) => { e.value = text; e.dispatchEvent(new Event('input', { bubbles: true })); }, sections);
  assert.ok((await resultRows(page)).length > 0);
  assert.deepEqual(page.failures, []);
  const context = page.browserContext();
  await page.evaluate(() => new Promise((done) => setTimeout(done, 300)));
  const remembered = await page.evaluate(() => localStorage.getItem('dominio-mn.sezione'));
  await page.close();
  // A link with a mistyped escape: the rest read, the part said, and the remembered section kept.
  const mistyped = await openPage('#forma=disegnata&project=P%ZZ&sezioni=' + encodeURIComponent(sections) + '&N_Ed=-100&M_Ed=10&My_Ed=%E0%A4%A', context);
  assert.match(await mistyped.$eval('#messaggio-file', (e) => e.textContent), /^Il collegamento: una parte non si legge \(My_Ed\)/);
  assert.equal(await mistyped.$eval('#campo-project', (e) => e.value), 'P%ZZ');
  assert.equal(await mistyped.$eval('#testo-sezione', (e) => e.value), sections);
  await mistyped.evaluate(() => new Promise((done) => setTimeout(done, 300)));
  assert.equal(await mistyped.evaluate(() => localStorage.getItem('dominio-mn.sezione')), remembered);
  // Too long a link: a new section, said, the memory kept too.
  const long = await openPage('#project=' + 'x'.repeat(1100000), context);
  assert.match(await long.$eval('#messaggio-file', (e) => e.textContent), /oltre i 1024 KB che la pagina legge/);
  assert.ok((await resultRows(long)).length > 0);
  assert.deepEqual([...mistyped.failures, ...long.failures], []);
  await mistyped.close();
  await long.close();
});

test('a section of ten thousand bars is checked off the page\'s thread, its last results kept until the new ones', async () => {
  // The largest section the file takes: a square drawn with 3960 vertices, 9906 bars.
  let text = 'sezione grande\npoligono';
  const side = (x0, y0, dx, dy) => { for (let i = 0; i < 990; ++i) text += ` ${x0 + i * dx} ${y0 + i * dy}`; };
  side(-500, -500, 1, 0), side(490, -500, 0, 1), side(490, 490, -1, 0), side(-500, 490, 0, -1);
  text += '\n';
  for (let x = -490; x <= 490; x += 10) text += `barre linea ${x} -490 ${x} 490 100 1\n`;
  for (let k = 0; k < 6; ++k) text += `barra ${k * 5} 0 1\n`;
  const page = await openPage('#forma=disegnata&project=Grande&sezioni=' + encodeURIComponent(text) +
    '&norma=ntc2018&cls=C30%2F37&acciaio=B450C' + Array.from({ length: 6 }, (_, k) => `&N_Ed=${-1000 * (k + 1)}&M_Ed=100&My_Ed=50`).join(''));
  const before = await resultRows(page);
  assert.equal(before.length, 6);
  await page.evaluate(() => {
    window.longTasks = [];
    new PerformanceObserver((list) => { for (const e of list.getEntries()) window.longTasks.push(e.duration); }).observe({ type: 'longtask' });
  });
  // One key, so that no edit between is a number of its own (or not one): -1000 becomes -10000.
  await page.click('#combinazioni tbody tr:first-child input[name="N_Ed"]');
  await page.keyboard.press('End');
  await page.keyboard.type('0');
  // Typed at once; meanwhile the last results stay, said to be the previous edit's.
  assert.equal(await page.$eval('#in-corso', (e) => e.hidden), false);
  assert.deepEqual((await page.$$eval('#tabella-esiti tbody tr', (rows) => rows.map((r) => r.cells[2].textContent)))[0], '-1000,00');
  const after = await resultRows(page);
  assert.equal(await page.$eval('#in-corso', (e) => e.hidden), true);
  assert.equal(after[0].cells[2], '-10000,00');
  const longest = Math.max(0, ...await page.evaluate(() => window.longTasks));
  console.log(`# the 9906-bar section: the longest task on the page's thread while typing and checking ${longest.toFixed(0)} ms`);
  // The worker's numbers are the batch's, and so are the files made from them.
  writeFileSync(join(folder, 'grande.txt'), text);
  writeFileSync(join(folder, 'grande.csv'), await page.evaluate(() => window.dominio.tableText()));
  const records = batch(['--sezioni', 'grande.txt', '--format', 'jsonl', 'grande.csv']).stdout.split('\n').filter((l) => l);
  const source = (record) => record.replace(/^\{"source":"[^"]*"/, '');
  assert.deepEqual(after.map((r) => source(r.record)), records.map(source));
  assert.match(Buffer.from(await page.evaluate(() => [...window.dominio.fileOfCheck(4)])).toString('utf8'), /-10\s000,00/);
  assert.deepEqual(page.failures, []);
  await page.close();
});

test('the code\'s rules beside the verdict: an element chosen, the failing rule said, the batch\'s records', async () => {
  const p1 = 'sezione P1\nrettangolo 400 600\nbarra -150 -250 25\nbarra 150 -250 25\nbarra -150 250 25\nbarra 150 250 25\n' +
    'barre linea 0 -250 0 250 2 20\nbarre linea -150 -125 -150 125 3 20\nbarre linea 150 -125 150 125 3 20\n';
  const page = await openPage('#forma=disegnata&project=P&sezioni=' + encodeURIComponent(p1) +
    '&norma=ntc2018&cls=C30%2F37&acciaio=B450C&elemento=pilastro&N_Ed=-5700&M_Ed=0&My_Ed=0&N_Ed=-1500&M_Ed=0&My_Ed=0');
  let rows = await resultRows(page);
  assert.equal(rows.length, 2);
  assert.equal(rows[0].cells[7], 'NON verificata (pilastro: e0 30,0 mm: M 171,0 > MRd 29,3)');
  assert.equal(rows[1].cells[7], 'verificata');
  assert.match(await page.$eval('#conteggio', (e) => e.textContent), /^1 di 2 combinazioni verificate/);
  // A ductility class: νd at N −2500 is 0.613, over CD A's 0.55.
  await page.select('#campo-cd', 'A');
  await typeInto(page, '#combinazioni tbody tr:nth-child(2) input[name="N_Ed"]', '-2500');
  rows = await resultRows(page);
  assert.equal(rows[1].cells[7], 'NON verificata (pilastro: \u03bdd 0,613 > 0,55)');
  assert.match(decodeURIComponent(await page.evaluate(() => new Promise((done) => setTimeout(() => done(location.hash), 300)))),
               /elemento=pilastro&cd=A/);
  // The records are the batch's for the same table and section.
  writeFileSync(join(folder, 'regole.txt'), p1);
  writeFileSync(join(folder, 'regole.csv'), await page.evaluate(() => window.dominio.tableText()));
  const records = batch(['--sezioni', 'regole.txt', '--format', 'jsonl', 'regole.csv']).stdout.split('\n').filter((l) => l);
  const source = (record) => record.replace(/^\{"source":"[^"]*"/, '');
  assert.deepEqual(rows.map((r) => source(r.record)), records.map(source));
  assert.match(records[1], /"nu_d_check":false/);
  // No element: the table and the records are today's.
  await page.select('#campo-elemento', '');
  await page.select('#campo-cd', '');
  assert.doesNotMatch(await page.evaluate(() => window.dominio.tableText()), /elemento/);
  assert.doesNotMatch((await resultRows(page))[0].record, /elemento/);
  assert.deepEqual(page.failures, []);
  await page.close();
});
