'use strict';
// The offline page: it draws the form and the results and wires them to the
// core (WebAssembly, embedded below in base64). Every number comes from the
// core; the form is a section table with one row per load combination,
// checked as dominio-mn-batch checks it.
/** Starts the core from its module's bytes, with the three WASI calls it
 *  makes; its calls. Self-contained (no name from outside): a worker runs
 *  this very text too. */
async function startCore(bytes) {
  let memory = null;
  const wasi = {
    fd_write(fd, iovs, count, written) {
      const view = new DataView(memory.buffer);
      let total = 0;
      for (let k = 0; k < count; ++k) total += view.getUint32(iovs + 8 * k + 4, true);
      view.setUint32(written, total, true);
      return 0;
    },
    fd_close: () => 0,
    fd_seek: () => 70, // ESPIPE: the core never seeks
  };
  const { instance } = await WebAssembly.instantiate(bytes, { wasi_snapshot_preview1: wasi });
  const core = instance.exports;
  memory = core.memory;
  core._initialize();
  const encoder = new TextEncoder();
  const decoder = new TextDecoder();
  /** Calls the core with `input` (bytes) in its buffer; its answer's bytes. */
  function callCore(name, input, ...args) {
    const at = core.pageInput(input.length);
    new Uint8Array(memory.buffer, at, input.length).set(input);
    core[name](...args);
    return new Uint8Array(memory.buffer, core.pageAnswer(), core.pageAnswerSize()).slice();
  }
  const joined = (a, b) => { const out = new Uint8Array(a.length + b.length); out.set(a); out.set(b, a.length); return out; };
  function checkTable(text, name) {
    const nameBytes = encoder.encode(name);
    const bytes = typeof text === 'string' ? encoder.encode(text) : text;
    return JSON.parse(decoder.decode(callCore('pageCheckTable', joined(nameBytes, bytes), nameBytes.length, 0)));
  }
  /** Reads the section file for the rows that name its sections ('' for none): its problems. */
  function setSections(text, name) {
    const nameBytes = encoder.encode(name);
    return JSON.parse(decoder.decode(callCore('pageSetSections', joined(nameBytes, encoder.encode(text)), nameBytes.length)));
  }
  function readDataFile(bytes, name) {
    const nameBytes = encoder.encode(name);
    return JSON.parse(decoder.decode(callCore('pageReadDataFile', joined(nameBytes, bytes), nameBytes.length)));
  }
  /** The form's whole check: its section file, its table, and the picture when every row reads; how long it took [ms]. */
  function check(request) {
    const started = performance.now();
    const sections = setSections(request.sectionText, 'sezioni.txt');
    const answer = checkTable(request.tableText, request.tableName);
    const sound = !answer.problem && answer.rows.every((row) => !row.problem);
    const picture = sound ? decoder.decode(callCore('pageFile', new Uint8Array(), request.pictureKind)) : '';
    return { sections, answer, picture, cost: performance.now() - started };
  }
  return { callCore, checkTable, setSections, readDataFile, check };
}

/** A worker's own core: the module's bytes first, then checks, each answered with its id. */
function checkInWorker() {
  let started = null;
  self.onmessage = async ({ data }) => {
    if (data.module) { started = startCore(data.module); return; }
    const core = await started;
    self.postMessage({ id: data.id, result: core.check(data.request) });
  };
}

(async () => {
  const combinationFields = ['label', 'N_Ed', 'M_Ed', 'My_Ed'];  // My_Ed for a section as drawn only
  let tableColumns = [];  // the core's, below
  // A new section, with nothing linked or remembered: the worked example's beam under NTC 2018,
  // C25/30 and B450C (a link or a file keeps the model it states).
  const newSection = 'project=Trave%20T1&b=300&h=500&c_top=40&c_bot=40&A_top=942&A_bot=1256' +
                     '&norma=ntc2018&cls=C25%2F30&acciaio=B450C&N_Ed=-1000&M_Ed=200&N_Ed=-1000&M_Ed=290';
  // Sections as drawn to start from: each model's fields and the section file's text they make, as the
  // batch reads it (the text stays editable: a field typed again makes it anew).
  const number = (v) => String(Math.round(v * 1e6) / 1e6);
  const bar = (x, y, d) => `barra ${number(x)} ${number(y)} ${number(d)}\n`;
  /** n bars from end to end, ends included (one bar: at the middle). */
  const barLine = (x1, y1, x2, y2, n, d) => (n >= 2 ? `barre linea ${number(x1)} ${number(y1)} ${number(x2)} ${number(y2)} ${n} ${number(d)}\n`
    : n === 1 ? bar((x1 + x2) / 2, (y1 + y2) / 2, d) : '');
  /** n bars evenly between two corners, the corners left out. */
  const between = (x1, y1, x2, y2, n, d) => (n <= 0 ? '' : barLine(x1 + (x2 - x1) / (n + 1), y1 + (y2 - y1) / (n + 1),
    x1 + (x2 - x1) * n / (n + 1), y1 + (y2 - y1) * n / (n + 1), n, d));
  // The models write the geometry alone: the materials are the Materials box's, one source for the check and the files.
  const drawnModels = {
    pilastro: {
      fields: [['b', 'b [mm]', 400], ['h', 'h [mm]', 600], ['c', 'copriferro al centro delle barre [mm]', 50],
               ['nb', 'barre lungo b, spigoli compresi', 3], ['nh', 'barre lungo h, spigoli compresi', 4],
               ['d', 'Ø dei lati [mm]', 20], ['dc', 'Ø degli spigoli [mm]', 25]],
      text: (v) => {
        const x = v.b / 2 - v.c, y = v.h / 2 - v.c;
        return `sezione P1\nrettangolo ${number(v.b)} ${number(v.h)}\n` +
          [[-x, -y], [x, -y], [-x, y], [x, y]].map(([a, b]) => bar(a, b, v.dc)).join('') +
          between(-x, -y, x, -y, v.nb - 2, v.d) + between(-x, y, x, y, v.nb - 2, v.d) +
          between(-x, -y, -x, y, v.nh - 2, v.d) + between(x, -y, x, y, v.nh - 2, v.d) + v.extra;
      },
    },
    strati: {
      fields: [['b', 'b [mm]', 300], ['h', 'h [mm]', 500], ['c', 'copriferro al centro delle barre [mm]', 40],
               ['ns', 'barre superiori', 3], ['ds', 'Ø superiori [mm]', 20], ['ni', 'barre inferiori', 4], ['di', 'Ø inferiori [mm]', 20]],
      text: (v) => {
        const x = v.b / 2 - v.c, y = v.h / 2 - v.c;
        return `sezione R1\nrettangolo ${number(v.b)} ${number(v.h)}\n` + barLine(-x, y, x, y, v.ns, v.ds) +
          barLine(-x, -y, x, -y, v.ni, v.di) + v.extra;
      },
    },
    'trave-t': {
      fields: [['bf', 'larghezza dell\'ala [mm]', 1200], ['hf', 'spessore dell\'ala [mm]', 150], ['bw', 'larghezza dell\'anima [mm]', 300],
               ['h', 'altezza totale [mm]', 750], ['c', 'copriferro al centro delle barre [mm]', 50],
               ['ni', 'barre inferiori', 4], ['di', 'Ø inferiori [mm]', 24], ['ns', 'barre nell\'ala', 6], ['ds', 'Ø nell\'ala [mm]', 12]],
      text: (v) => {
        const web = v.h - v.hf;
        return `sezione T1\nrettangolo ${number(v.bf)} ${number(v.hf)} 0 ${number(v.h / 2 - v.hf / 2)}\n` +
          `rettangolo ${number(v.bw)} ${number(web)} 0 ${number(-v.hf / 2)}\n` +
          barLine(-(v.bw / 2 - v.c), -v.h / 2 + v.c, v.bw / 2 - v.c, -v.h / 2 + v.c, v.ni, v.di) +
          barLine(-(v.bf / 2 - v.c), v.h / 2 - v.c, v.bf / 2 - v.c, v.h / 2 - v.c, v.ns, v.ds) + v.extra;
      },
    },
    'muro-l': {
      fields: [['a', 'lato lungo x [mm]', 600], ['b', 'lato lungo y [mm]', 600], ['t', 'spessore [mm]', 250],
               ['c', 'copriferro al centro delle barre [mm]', 50], ['n', 'barre per faccia, spigoli compresi', 4], ['d', 'Ø [mm]', 20]],
      text: (v) => {
        const rise = Math.max(v.n - 2, 1), step = (v.b - v.t) / rise;
        return `sezione L1\npoligono 0 0 ${number(v.a)} 0 ${number(v.a)} ${number(v.t)} ${number(v.t)} ${number(v.t)} ` +
          `${number(v.t)} ${number(v.b)} 0 ${number(v.b)}\n` +
          barLine(v.c, v.c, v.a - v.c, v.c, v.n, v.d) + barLine(v.c, v.t - v.c, v.a - v.c, v.t - v.c, v.n, v.d) +
          barLine(v.c, v.t - v.c + step, v.c, v.b - v.c, rise, v.d) + barLine(v.t - v.c, v.t - v.c + step, v.t - v.c, v.b - v.c, rise, v.d) +
          v.extra;
      },
    },
    palo: {
      fields: [['D', 'D [mm]', 800], ['lati', 'lati del poligono', 64], ['c', 'copriferro al centro delle barre [mm]', 75],
               ['n', 'barre', 16], ['d', 'Ø [mm]', 20]],
      text: (v) => `sezione palo\ncerchio ${number(v.D)} ${v.lati}\nbarre cerchio 0 0 ${number(v.D / 2 - v.c)} ${v.n} ${number(v.d)}\n` +
        v.extra,
    },
    'palo-cavo': {
      fields: [['D', 'D [mm]', 800], ['Di', 'D del foro [mm]', 500], ['lati', 'lati del poligono', 64],
               ['c', 'copriferro al centro delle barre [mm]', 75], ['n', 'barre', 16], ['d', 'Ø [mm]', 20]],
      text: (v) => `sezione palo\ncerchio ${number(v.D)} ${v.lati}\nforo cerchio ${number(v.Di)} ${v.lati}\n` +
        `barre cerchio 0 0 ${number(v.D / 2 - v.c)} ${v.n} ${number(v.d)}\n` + v.extra,
    },
    poligono: {
      fields: [['vertici', 'vertici: x y x y … [mm], in ordine', '0 0 500 0 500 300 0 300', true]],
      text: (v) => `sezione S1\npoligono ${v.vertici.trim()}\n` + v.extra,
    },
  };
  const storageKey = 'dominio-mn.sezione';
  const largestFile = 16 * 1048576;  // bytes of a file opened in the page
  // A link's characters: ten thousand combinations fit, and a section file
  // far larger than any drawn by hand; beyond, the core's memory and a
  // check per keystroke are the batch's work.
  const largestLink = 1048576;
  const largestSectionText = 262144;  // characters of a section file's text typed, pasted or opened
  const mostCombinations = 20000;      // combinations pasted into the form
  const mostListed = 1000;            // combinations in the results' table and focusable in the picture
  const mostEditable = 1000;          // combinations shown as rows of inputs
  const $ = (selector, root = document) => root.querySelector(selector);

  // The core, from the page itself. Kept uncompressed: unzipping it in the
  // browser cost 50 to 100 ms at the start.
  const text = atob($('#modulo-wasm').textContent.trim());
  const module = new Uint8Array(text.length);
  for (let k = 0; k < text.length; ++k) module[k] = text.charCodeAt(k);
  const core = await startCore(module);
  const { callCore } = core;
  const encoder = new TextEncoder();
  const decoder = new TextDecoder();
  // The form's check as last made by this thread's core (whose files are then the form's), or null.
  let checkedHere = null;
  const checkTable = (text, name) => { checkedHere = null; return core.checkTable(text, name); };
  const setSections = (text, name) => { checkedHere = null; return core.setSections(text, name); };
  const readDataFile = (bytes, name) => { checkedHere = null; return core.readDataFile(bytes, name); };
  /** A file of the form's check, by its kind in the core's list of files (the report's takes its date and source). */
  function fileOfCheck(kind) {
    const request = checkRequest();
    if (!sameRequest(checkedHere, request)) {
      core.check(request);
      checkedHere = request;
    }
    const now = new Date();
    const two = (n) => String(n).padStart(2, '0');
    const date = `${two(now.getDate())}/${two(now.getMonth() + 1)}/${now.getFullYear()} ${two(now.getHours())}:${two(now.getMinutes())}`;
    // The report names the file the user opened, or the page itself: never a table name the check made up.
    return callCore('pageFile', description.files.some((f) => f.kind === kind && f.print) ? encoder.encode(`${date}\ndominio-mn.html @VERSION@\n${openedName || 'dominio-mn.html'}`) : new Uint8Array(), kind);
  }

  // What the core says the form and the results are: its columns, lists and words.
  const description = JSON.parse(decoder.decode(callCore('pageDescription', new Uint8Array())));
  // The form's fields, their words and lists, as the core describes them: a new column is one line there.
  const sectionFields = description.sectionFields.map((f) => ({ ...f, wide: f.text }));
  const materialFields = description.materialFields.map((f) => ({ ...f, wide: f.code }));
  const ruleFields = description.ruleFields;  // the element and its class: the code's rules, when chosen
  tableColumns = description.tableColumns;
  const { verified: verifiedWords, notVerified: notVerifiedWords } = description.verdicts;
  const formFields = sectionFields.concat(materialFields, ruleFields);  // one value for every combination
  // The check's files, each a button before the form's own two.
  const pictureKind = description.files.find((f) => f.picture).kind;
  $('.file').prepend(...description.files.map((f) => {
    const button = Object.assign(document.createElement('button'), { type: 'button', textContent: f.words });
    button.dataset.file = String(f.kind);
    return button;
  }));

  // The form.
  function makeField(field, into) {
    const box = document.createElement('div');
    box.className = 'campo' + (field.wide ? ' largo' : '');
    const id = 'campo-' + field.name;
    const label = document.createElement('label');
    label.htmlFor = id;
    // The core's own words (HTML of its constant lists, no outside text), with the unit and the note.
    label.innerHTML = field.label + (field.unit ? ` [${field.unit}]` : '') + (field.note ? ` (${field.note})` : '');
    let input;
    if (field.options) {
      input = document.createElement('select');
      for (const [value, text] of field.options) input.add(new Option(text, value));
    } else {
      input = document.createElement('input');
      input.type = 'text';
      input.inputMode = field.text ? 'text' : 'decimal';
      if (field.list) {
        const list = document.createElement('datalist');
        list.id = id + '-elenco';
        for (const value of field.list) list.append(new Option(value));
        box.append(list);
        input.setAttribute('list', list.id);
      }
    }
    input.id = id;
    input.name = field.name;
    const error = document.createElement('span');
    error.className = 'errore-campo';
    error.id = id + '-errore';
    input.setAttribute('aria-describedby', error.id);
    box.prepend(label, input, error);
    into.append(box);
  }
  sectionFields.forEach((f) => makeField(f, $('#campi-sezione')));
  // The project names either form of section: above the choice of form.
  $('#forma').parentElement.before(document.getElementById('campo-project').parentElement);
  materialFields.forEach((f) => makeField(f, $('#campi-materiali')));
  ruleFields.forEach((f) => makeField(f, $('#campi-materiali')));
  // The form's inputs by name: own entries only, no selector built from outside text.
  const inputs = new Map(formFields.map((f) => [f.name, document.getElementById('campo-' + f.name)]));
  const fieldInput = (name) => inputs.get(name);
  /** Sets a field; a list takes any spelling (the core reads it as the batch does). */
  function setField(name, value) {
    const input = fieldInput(name);
    const text = String(value ?? '');
    if (input.tagName === 'SELECT' && ![...input.options].some((o) => o.value === text)) input.add(new Option(text, text));
    input.value = text;
  }
  const fillForm = (values) => { for (const f of formFields) setField(f.name, Object.hasOwn(values, f.name) ? values[f.name] : ''); };

  // Bars as number and diameter: their area into A_top or A_bot.
  for (const [layer, name] of [['sup.', 'A_top'], ['inf.', 'A_bot']]) {
    const span = document.createElement('span');
    span.innerHTML = ` ${layer} <input aria-label="numero di barre ${layer}" inputmode="numeric"> &Oslash; ` +
                     `<input aria-label="diametro [mm] ${layer}" inputmode="decimal"> mm <output></output>`;
    const [count, diameter] = span.querySelectorAll('input');
    const shown = span.querySelector('output');
    const convert = () => {
      const n = Number(count.value.replace(',', '.')), d = Number(diameter.value.replace(',', '.'));
      if (!(n > 0 && d > 0)) { shown.textContent = ''; return; }
      const area = Math.round(n * Math.PI * d * d / 4 * 10) / 10;
      shown.textContent = `= ${String(area).replace('.', ',')} mm²`;
      fieldInput(name).value = String(area);
      update();
    };
    count.addEventListener('input', convert);
    diameter.addEventListener('input', convert);
    $('#barre').append(span);
  }

  const combinationBody = $('#combinazioni tbody');
  const rowTemplate = document.createElement('tr');
  rowTemplate.innerHTML = '<td></td>' + combinationFields.map((name) =>
    `<td${name === 'My_Ed' ? ' class="solo-disegnata"' : ''}><input name="${name}" inputmode="${name === 'label' ? 'text' : 'decimal'}"></td>`).join('') +
    '<td><button type="button" aria-label="togli la combinazione">&times;</button></td>';
  // The combinations themselves: the table's rows. The form shows the first `mostEditable` of them as
  // rows of inputs; pasted beyond that, the rest are checked, listed and written, not drawn as inputs.
  let combos = [];
  function makeCombination(values = {}) {
    const row = rowTemplate.cloneNode(true);
    row.querySelectorAll('input').forEach((input, k) => { input.value = values[combinationFields[k]] ?? ''; });
    return row;
  }
  /** Draws the rows of inputs again from combination `from` on: numbered, named for the keyboard. */
  function renderCombinations(from = 0) {
    const rows = combinationBody.rows;
    const shownCount = Math.min(combos.length, mostEditable);
    while (rows.length > Math.max(from, 0)) rows[rows.length - 1].remove();
    const added = document.createDocumentFragment();
    for (let k = rows.length; k < shownCount; ++k) {
      const row = makeCombination(combos[k]);
      row.cells[0].textContent = k + 1;
      row.querySelectorAll('input').forEach((input, c) =>
        input.setAttribute('aria-label', `${c === 0 ? 'nome' : input.name} della combinazione ${k + 1}`));
      added.append(row);
    }
    combinationBody.append(added);
    const more = combos.length - shownCount;
    $('#combinazioni-altre').textContent = more > 0
      ? `E altre ${more} combinazioni, verificate con queste e scritte nei file, non modificabili qui una per una.` : '';
  }
  function addCombination(values = {}, afterIndex = combos.length - 1) {
    const at = Math.min(afterIndex + 1, combos.length);
    combos.splice(at, 0, { label: '', N_Ed: '', M_Ed: '', My_Ed: '', ...values });
    renderCombinations(at);
    return combinationBody.rows[at] ?? null;
  }
  /** All the combinations at once (ten thousand pasted rows stay quick). */
  function setCombinations(list) {
    combos = list.map((values) => ({ label: values.label ?? '', N_Ed: values.N_Ed ?? '', M_Ed: values.M_Ed ?? '', My_Ed: values.My_Ed ?? '' }));
    renderCombinations(0);
  }
  const combinations = () => combos;

  let tableName = 'sezione.csv';
  let openedName = null;  // the file the user opened, as named
  const stemOf = (name) => name.replace(/^.*[\\/]/, '').replace(/\.[^.]*$/, '') || 'sezione';

  // The fields the section's materials do not use, as the core last said: disabled, and left out of the table.
  let unusedFields = new Set();
  const codeField = materialFields.find((f) => f.code).name;
  const usesCode = () => fieldInput(codeField).value.trim() !== '';
  const isUnused = (name) => (materialFields.some((f) => f.name === name && !f.code) ? !usesCode() : unusedFields.has(name));

  // A section as drawn: its file's text, and the first section's name as the last reading found it.
  const isDrawn = () => $('#forma').value === 'disegnata';
  const sectionText = () => $('#testo-sezione').value;
  let drawnName = '';
  const drawnColumns = description.drawnColumns;

  /** The form as a section table: ";" between cells, one row per combination. */
  function tableText() {
    const cell = (text) => (/[;"\r\n]/.test(text) ? '"' + text.replace(/"/g, '""') + '"' : text);
    const materials = materialFields.filter((f) => !isUnused(f.name) && fieldInput(f.name).value.trim() !== '');
    // The rules' columns only when one is chosen: without them, the table is today's.
    const rules = ruleFields.some((f) => fieldInput(f.name).value !== '');
    const columns = (isDrawn() ? drawnColumns : tableColumns).concat(materials.length ? materialFields.map((f) => f.name) : [],
                                                                     rules ? ruleFields.map((f) => f.name) : []);
    const section = Object.fromEntries(formFields.map((f) => [f.name, isUnused(f.name) ? '' : fieldInput(f.name).value]));
    if (isDrawn()) {
      section.sezione = drawnName;
      if (!section.project.trim()) section.project = drawnName;
    }
    const lines = [columns.join(';')];
    for (const c of combinations()) lines.push(columns.map((name) => cell((c[name] ?? section[name]).trim())).join(';'));
    return lines.join('\n') + '\n';
  }

  // What the page shows of a value: Italian decimals.
  const shown = (value, decimals) => (value === null || value === undefined || !Number.isFinite(value) ? '–'
    : value.toFixed(decimals).replace('.', ','));

  function markInvalid(input, message) {
    input.setAttribute('aria-invalid', 'true');
    // A combination's cell gets its message's place when it first has one: ten thousand rows stay light.
    let error = input.parentElement.querySelector('.errore-campo');
    if (!error) error = input.parentElement.appendChild(Object.assign(document.createElement('span'), { className: 'errore-campo' }));
    if (!error.textContent.includes(message)) error.textContent += (error.textContent ? ' ' : '') + message;
  }
  function clearMarks() {
    // A model's fields keep their own marks: they are read before the check, not by it.
    for (const input of document.querySelectorAll('[aria-invalid]')) if (!input.closest('#campi-modello, #barre-extra')) input.removeAttribute('aria-invalid');
    // Only what holds a message: ten thousand empty ones need no write.
    for (const error of document.querySelectorAll('.errore-campo:not(.errore-modello)')) if (error.firstChild) error.textContent = '';
  }

  let lastAnswer = null;
  const results = $('#tabella-esiti tbody');
  const tip = $('#suggerimento');  // moved into the picture, which is drawn anew

  /** What the form asks the core to check: the section file's text (none for
   *  a rectangle, whose records stay the batch's without --sezioni; none
   *  beyond what the page checks at each keystroke), the table, the picture. */
  function checkRequest() {
    const tooLong = isDrawn() && sectionText().length > largestSectionText;
    return { sectionText: isDrawn() && !tooLong ? sectionText() : '', tableText: tableText(), tableName, drawnName, tooLong,
             pictureKind };
  }
  const sameRequest = (a, b) => a !== null && a.sectionText === b.sectionText && a.tableText === b.tableText &&
    a.tableName === b.tableName && a.pictureKind === b.pictureKind;

  // A check that takes long (a section of thousands of bars) runs on a
  // worker of its own, its last results shown until the new ones are ready:
  // the page answers every key at once. Quick ones stay here, at once.
  const slowCheck = 100;  // [ms]
  let lastCost = 0;
  let worker = null;       // false where none can start
  let sent = null;         // the check the worker is making
  let wanted = null;       // the newest check asked: { id, request, again }
  let checks = 0;
  function startWorker() {
    if (worker !== null) return worker;
    try {
      const source = `'use strict';\n${startCore}\n(${checkInWorker})();\n`;
      const url = URL.createObjectURL(new Blob([source], { type: 'text/javascript' }));
      worker = new Worker(url);
      URL.revokeObjectURL(url);
      worker.postMessage({ module });
      worker.onmessage = ({ data }) => {
        sent = null;
        if (data.id !== wanted.id) return sendCheck();  // the form changed meanwhile: its newest check
        lastCost = data.result.cost;
        $('#esiti').removeAttribute('aria-busy');
        $('#in-corso').hidden = true;
        const { request, again } = wanted;
        wanted = null;
        showCheck(request, data.result, again);
      };
      // A worker that fails (no memory for a second core): the checks come back here.
      worker.onerror = (event) => {
        event.preventDefault();
        worker = false;
        sent = null;
        lastCost = 0;
        $('#esiti').removeAttribute('aria-busy');
        $('#in-corso').hidden = true;
        if (wanted) { const { again } = wanted; wanted = null; update(again); }
      };
    } catch {
      worker = false;
    }
    return worker;
  }
  function sendCheck() {
    if (sent || !wanted) return;
    sent = wanted.id;
    worker.postMessage({ id: wanted.id, request: wanted.request });
  }

  /** Checks the form and shows what the core found; nothing stale stays. */
  function update(again = true) {
    const request = checkRequest();
    if (lastCost > slowCheck && startWorker()) {
      wanted = { id: ++checks, request, again };
      $('#esiti').setAttribute('aria-busy', 'true');
      $('#in-corso').hidden = false;
      sendCheck();
      return;
    }
    wanted = null;  // a worker's answer still to come is stale now
    const result = core.check(request);
    checkedHere = request;
    lastCost = result.cost;
    showCheck(request, result, again);
  }

  /** Shows a check's answer for the form as it was asked (the form as it is: older answers never come here). */
  function showCheck(request, result, again) {
    const { sections, answer } = result;
    // The section's name goes into the table: where the text names another, once more with it.
    drawnName = sections.sections[0]?.name ?? '';
    if (isDrawn() && drawnName !== request.drawnName) return update(again);
    const { tooLong } = request;
    const sectionProblems = tooLong
      ? [`Il testo delle sezioni ha ${sectionText().length} caratteri, oltre i ${largestSectionText} che la pagina verifica: ` +
         'verificarlo con dominio-mn-batch --sezioni.']
      : [sections.problem, ...sections.sections.map((x) => x.problem)].filter((x) => x);
    lastAnswer = answer;
    // The materials decide which of the section's numbers count: when that changed, once more with them.
    const unused = new Set(answer.rows[0]?.unused ?? []);
    if (again && (unused.size !== unusedFields.size || [...unused].some((name) => !unusedFields.has(name)))) {
      unusedFields = unused;
      return update(false);
    }
    showUnused();
    showMaterials(answer);
    clearMarks();
    // The reader's messages beside the section file's text.
    $('#errori-sezione').textContent = isDrawn() ? sectionProblems.join(' ') : '';
    // Materials typed in the section's text: said beside the Materials, whose fields win where given.
    const typedMaterials = !isDrawn() || tooLong ? [] : sectionText().split('\n').map((line) => line.replace(/#.*/, '').trim())
      .filter((line) => materialFields.some((f) => line.split(/\s+/)[0].toLowerCase() === f.name));
    $('#materiali-del-file').textContent = typedMaterials.length === 0 ? ''
      : `Il file della sezione d\u00e0 anche ${typedMaterials.slice(0, 6).join(', ')}: dove un campo dei Materiali \u00e8 dato, ` +
        'vale quello (come una cella della tabella sul file --sezioni).';
    if (isDrawn() && sectionProblems.length) $('#testo-sezione').setAttribute('aria-invalid', 'true');
    const general = [];
    if (isDrawn() && !drawnName && !tooLong) general.push('Scrivi una sezione nel file della sezione (sezione NOME, poi contorno e barre).');
    else if (answer.problem) general.push(combos.length ? answer.problem : 'Aggiungi una combinazione di carico.');
    answer.rows.forEach((row, k) => {
      if (!row.problem) return;
      let marked = false;
      for (const name of row.columns) {
        const input = combinationFields.includes(name)
          ? combinationBody.rows[k] && $(`input[name="${name}"]`, combinationBody.rows[k]) : fieldInput(name);
        if (input) { markInvalid(input, row.problem); marked = true; }
      }
      if (!marked && !general.includes(row.problem)) general.push(row.problem);
    });
    const sound = !answer.problem && answer.rows.every((row) => !row.problem);
    const errors = $('#errori');
    // The first messages, and how many more: a pasted table may have thousands.
    const told = general.slice(0, 20);
    if (general.length > told.length) told.push(`e altri ${general.length - told.length} errori.`);
    errors.replaceChildren(...told.map((text) => Object.assign(document.createElement('p'), { textContent: text })));
    if (!sound && !general.length)
      errors.append(Object.assign(document.createElement('p'), { textContent: 'Correggi i campi segnati: i risultati tornano quando i dati sono completi.' }));
    $('#esiti').classList.toggle('superato', !sound);
    for (const button of document.querySelectorAll('.file button')) button.disabled = !sound && button.dataset.file !== 'tabella';
    // "Dati Dominio N-M.csv" holds the twelve nodes: none under a code.
    if (sound) for (const f of description.files.filter((file) => file.nodes))
      $(`.file button[data-file="${f.kind}"]`).disabled = !answer.nodes || answer.nodes.length === 0;
    if (sound) showResults(answer, result.picture);
    else clearResults();
    remember();
  }

  /** Disables the fields the materials do not use, saying why. */
  function showUnused() {
    for (const f of formFields) {
      const input = fieldInput(f.name);
      const off = isUnused(f.name);
      if (input.disabled === off) continue;
      input.disabled = off;
      input.title = off ? (materialFields.includes(f) ? 'solo con una norma' : 'non usato da questi materiali') : '';
      input.closest('.campo').classList.toggle('spento', off);
    }
    $('#nota-materiali').textContent = usesCode()
      ? 'Con la norma i campi grigi non contano (Rck, εcu, εsu e kc sono del modello del file di dati; fyk se è scelto un acciaio).'
      : 'Senza norma valgono i parametri del file di dati: classe, acciaio, legge e coefficienti chiedono una norma.';
  }

  /** The materials as the core resolved them for the first combination, beside the choice. */
  function showMaterials(answer) {
    let record = null;
    try { record = answer.rows.length ? JSON.parse(answer.rows[0].record) : null; } catch { /* none */ }
    const known = record && record.fcd !== undefined && record.fcd !== null && record.code;
    const perMille = (v) => (v === null ? 'nessun limite' : `${shown(v * 1000, 2)} ‰`);
    $('#valori-materiali').textContent = !known ? ''
      : `fcd ${shown(record.fcd, 2)} MPa · εc2 ${perMille(record.eps_c2)} · εcu2 ${perMille(record.eps_cu2)} · ` +
        `n ${shown(record.n, 3)} · ` +
        // A section without bars and without steel given: no steel's value.
        (record.steel_law === null ? 'senza armatura'
          : `fyd ${shown(record.fyd, 2)} MPa · legge ${record.steel_law}, k ${shown(record.k, 2)} · εud ${perMille(record.eps_ud)}`);
  }

  {
    const picture = $('#grafico');
    const show = (event) => {
      const mark = event.target.closest?.('[data-tip]');
      if (!mark) return;
      const box = mark.getBoundingClientRect(), frame = picture.getBoundingClientRect();
      tip.textContent = mark.dataset.tip;
      tip.hidden = false;
      tip.style.left = `${box.right - frame.left + 6}px`;
      tip.style.top = `${box.top - frame.top - 6}px`;
    };
    const hide = (event) => { if (event.target.closest?.('[data-tip]')) tip.hidden = true; };
    picture.addEventListener('mouseover', show);
    picture.addEventListener('focusin', show);
    picture.addEventListener('mouseout', hide);
    picture.addEventListener('focusout', hide);
  }

  function clearResults() {
    results.replaceChildren();
    $('#conteggio').textContent = '';
    $('#grafico').replaceChildren(tip);
    tip.hidden = true;
    $('#nodi tbody').replaceChildren();
    $('#limiti').replaceChildren();
    $('#nodi-fuori').replaceChildren();
    $('#resistenza').textContent = '';
  }

  function showResults(answer, svg) {
    const records = answer.rows.map((row) => JSON.parse(row.record));
    const first = records[0];
    $('#resistenza').innerHTML = `N<sub>Rd,min</sub> = ${shown(first.n_rd_min, 2)} kN &middot; N<sub>Rd,max</sub> = ${shown(first.n_rd_max, 2)} kN`;
    const labels = combos.map((c, k) => c.label.trim() || `Comb. ${k + 1}`);
    // The first rows in the table (all of them are in the files, the report and the counts below).
    const listed = answer.rows.slice(0, mostListed);
    const verified = records.filter((r, k) => r.exact_check && !answer.rows[k].rules).length;
    $('#conteggio').textContent = `${verified} di ${records.length} ${records.length === 1 ? 'combinazione verificata' : 'combinazioni verificate'}` +
      (records.length > listed.length ? `; qui le prime ${listed.length}, tutte nei file e nella relazione.` : '.');
    results.replaceChildren(...listed.map((row, k) => {
      const r = records[k];
      const tr = document.createElement('tr');
      tr.dataset.record = row.record;
      const words = r.exact_check && !row.rules ? verifiedWords : notVerifiedWords;
      // The element's rule that fails beside the verdict, as the text line and the report say it.
      const verdict = [words[2], words[1] + (row.rules ? ` (${row.rules})` : '')];
      // As the core shows them: a section as drawn with My, |M| and MRd± along α, said; else signed M (Mx).
      const [moment, low, high, along] = row.moments;
      const cells = [String(k + 1), labels[k], shown(r.n_ed, 2),
                     shown(moment, 2) + (along && r.alpha_ed !== null ? ` lungo α ${shown(r.alpha_ed, 1)}°` : ''), shown(low, 2), shown(high, 2),
                     r.utilisation === null ? '∞' : shown(r.utilisation, 3), verdict[1]];
      cells.forEach((text, c) => tr.insertCell().textContent = text);
      tr.cells[7].className = verdict[0];
      return tr;
    }));
    // The batch's picture, made live: every point and node tells its values.
    const picture = $('#grafico');
    picture.innerHTML = svg;
    picture.append(tip);
    // Each mark's words; the tip follows the pointer and the focus through the picture's own listeners.
    const describe = (circle, text) => {
      circle.setAttribute('tabindex', '0');
      circle.setAttribute('role', 'img');
      circle.setAttribute('aria-label', text.replace(/\n/g, ', '));
      circle.dataset.tip = text;
    };
    // Each mark found by the id the core gives it: its prefix and its number from 1.
    const marks = (prefix, each) => {
      for (const mark of picture.querySelectorAll(`[id^="${prefix}"]`)) {
        const k = Number(mark.id.slice(prefix.length)) - 1;
        if (Number.isInteger(k) && k >= 0) each(mark, k);
      }
    };
    marks(description.marks.node, (circle, k) => {
      const [n, m] = answer.nodes[k] ?? [];
      describe(circle, `Nodo ${k + 1}\nN = ${shown(n, 2)} kN\nM = ${shown(m, 2)} kN·m`);
    });
    for (const prefix of description.marks.combination) marks(prefix, (mark, k) => {
      const r = records[k];
      if (!r || k >= mostListed) return;
      const moment = r.sezione ? `MxEd = ${shown(r.m_ed, 2)}, MyEd = ${shown(r.my_ed, 2)} kN·m` : `MEd = ${shown(r.m_ed, 2)} kN·m`;
      const [, low, high, along] = answer.rows[k].moments;
      describe(mark, `${labels[k]}\nNEd = ${shown(r.n_ed, 2)} kN, ${moment}\n` +
                     `MRd− = ${shown(low, 2)}, MRd+ = ${shown(high, 2)} kN·m${along ? ` lungo α ${shown(r.alpha_ed, 1)}°` : ''}\n` +
                     `η = ${r.utilisation === null ? '∞' : shown(r.utilisation, 3)}: ${(r.exact_check && !answer.rows[k].rules ? verifiedWords : notVerifiedWords)[1]}` +
                     (answer.rows[k].rules ? `\n${answer.rows[k].rules}` : ''));
    });
    // The twelve nodes, with the interactive program's words on each point.
    $('#nodi tbody').replaceChildren(...answer.nodes.map(([n, m], k) => {
      const tr = document.createElement('tr');
      for (const text of [String(k + 1), shown(n, 2), shown(m, 2)]) tr.insertCell().textContent = text;
      return tr;
    }));
    // The nodes are the data file's own model's: under a code they mean nothing.
    const nodes = answer.nodes.length > 0;
    $('#nodi').hidden = !nodes;
    // The bounds of the rows listed above, as many as the table's (ten thousand paragraphs took a second to lay out).
    const bounds = listed.map((row, k) => Object.assign(document.createElement('p'), {
      textContent: `${labels[k]}: ${row.bounds}; verifica esatta: ${(records[k].exact_check ? verifiedWords : notVerifiedWords)[1]} (governa)` }));
    if (answer.rows.length > listed.length)
      bounds.push(Object.assign(document.createElement('p'), { textContent: `E altre ${answer.rows.length - listed.length} combinazioni: tutte nei file e nella relazione.` }));
    $('#limiti').replaceChildren(...(nodes ? bounds
      : [Object.assign(document.createElement('p'), { textContent: isDrawn()
        ? 'Per una sezione disegnata i 12 nodi non si applicano: governa il dominio esatto N-Mx-My.'
        : 'Con i materiali della norma i 12 nodi (formule del file di dati) non si applicano: governa il dominio esatto.' })]));
    $('#nodi-fuori').replaceChildren(...(!nodes ? [] : answer.unsafeNodes.length
      ? answer.unsafeNodes.map((u) => Object.assign(document.createElement('p'), { textContent: u.warning }))
      : [Object.assign(document.createElement('p'), { textContent: 'Nessun nodo fuori dal dominio esatto.' })]));
  }

  // The section in a link and in the browser's memory: the table's columns,
  // "." decimals, N_Ed and M_Ed (and label, when any is given) once per combination.
  function sectionLink() {
    const parts = [];
    const dotted = (text) => (/^[-+]?\d*,\d*$/.test(text.trim()) ? text.trim().replace(',', '.') : text.trim());
    const put = (name, text) => parts.push(`${name}=${encodeURIComponent(text)}`);
    if (isDrawn()) put('forma', 'disegnata'), put('project', fieldInput('project').value), put('sezioni', sectionText());
    else for (const f of sectionFields) put(f.name, f.text ? fieldInput(f.name).value : dotted(fieldInput(f.name).value));
    for (const f of materialFields) if (fieldInput(f.name).value.trim()) put(f.name, f.options || f.text ? fieldInput(f.name).value.trim() : dotted(fieldInput(f.name).value));
    for (const f of ruleFields) if (fieldInput(f.name).value) put(f.name, fieldInput(f.name).value);
    const all = combinations();
    const labelled = all.some((c) => c.label.trim());
    for (const c of all) {
      if (labelled) put('label', c.label);
      put('N_Ed', dotted(c.N_Ed));
      put('M_Ed', dotted(c.M_Ed));
      if (isDrawn()) put('My_Ed', dotted(c.My_Ed));
    }
    return parts.join('&');
  }
  /** A link's text decoded; a "%" that starts no escape ("%ZZ", a "%" typed in a
   *  name) is kept as it stands, and null where the bytes are no UTF-8 at all. */
  function decodeLinkText(text) {
    try { return decodeURIComponent(text); } catch { /* a stray "%" or bytes that are no UTF-8 */ }
    try { return decodeURIComponent(text.replace(/%(?![0-9A-Fa-f]{2})/g, '%25')); } catch { return null; }
  }
  /** Fills the form from a link; returns the names of the parts that did not read, dropped. */
  function applyLink(link) {
    const lists = { label: [], N_Ed: [], M_Ed: [], My_Ed: [] };
    const values = {};
    const unread = [];
    let drawn = null;
    fillForm({});
    for (const part of link.replace(/^#/, '').split('&')) {
      const at = part.indexOf('=');
      if (at < 0) continue;
      const name = decodeLinkText(part.slice(0, at)), value = decodeLinkText(part.slice(at + 1).replace(/\+/g, ' '));
      if (name === null || value === null) {
        unread.push(name ?? part.slice(0, Math.min(at, 40)));
        continue;
      }
      // Unknown names (toString, __proto__, x( …) are ignored.
      if (Object.hasOwn(lists, name)) lists[name].push(value);
      else if (name === 'sezioni') drawn = value;
      else if (inputs.has(name)) values[name] = value;
    }
    fillForm(values);
    showForm(drawn !== null);
    $('#testo-sezione').value = drawn ?? '';
    const count = Math.max(lists.N_Ed.length, lists.M_Ed.length);
    setCombinations(Array.from({ length: count }, (_, k) =>
      ({ label: lists.label[k] ?? '', N_Ed: lists.N_Ed[k] ?? '', M_Ed: lists.M_Ed[k] ?? '', My_Ed: lists.My_Ed[k] ?? '' })));
    return unread;
  }
  // A link that did not read whole leaves the remembered section as it was until the user edits.
  let keepRemembered = false;
  /** Applies a link from outside (the address, the memory): too long or partly unreadable, said. */
  function openLink(link, what) {
    if (link.length > largestLink) {
      $('#messaggio-file').textContent = `${what} è di ${(link.length / 1024).toFixed(0)} KB, oltre i ` +
        `${largestLink / 1024} KB che la pagina legge: si parte da una nuova sezione (le sezioni grandi si verificano con dominio-mn-batch).`;
      keepRemembered = true;
      applyLink(newSection);
      return;
    }
    const unread = applyLink(link);
    if (unread.length === 0) return;
    keepRemembered = true;
    $('#messaggio-file').textContent = `${what}: ${unread.length === 1 ? 'una parte non si legge' : unread.length + ' parti non si leggono'} ` +
      `(${unread.slice(0, 3).join(', ')}) ed è stata scartata; la sezione ricordata resta com'era finché non si modifica questa.`;
  }
  // After the edits pause: the link and the storage cost more than the check.
  let rememberTimer = 0;
  function remember() {
    clearTimeout(rememberTimer);
    rememberTimer = setTimeout(rememberNow, 150);
  }
  function rememberNow() {
    if (keepRemembered) return;
    const link = sectionLink();
    history.replaceState(null, '', '#' + link);
    try { localStorage.setItem(storageKey, JSON.stringify({ link, tableName })); } catch { /* no storage: the link still carries it */ }
  }

  // Files in: a section table (.csv) or a 17-line data file, by the core's readers.
  async function openFile(file) {
    const note = $('#messaggio-file');
    // The core's memory is the page's: a table larger than this is the batch's work.
    if (file.size > largestFile) {
      note.textContent = `${file.name}: ${(file.size / 1048576).toFixed(0)} MB sono troppi per la pagina ` +
        `(al massimo ${largestFile / 1048576} MB): verificare la tabella con dominio-mn-batch.`;
      return;
    }
    const bytes = new Uint8Array(await file.arrayBuffer());
    const isTable = /\.csv$/i.test(file.name);
    // A section file of the batch's (its first word "sezione"), not a 17-line data file: into the drawn form's text.
    const firstWord = isTable ? '' : (decoder.decode(bytes.subarray(0, 4096)).replace(/^\ufeff/, '').split(/\r\n|\r|\n/)
      .map((line) => line.replace(/#.*/, '').trim()).find((line) => line) ?? '').split(/\s+/)[0].toLowerCase();
    if (firstWord === 'sezione') {
      showForm(true);
      $('#modello').value = '';
      showModel();
      $('#testo-sezione').value = decoder.decode(bytes);
      note.textContent = `${file.name}: file delle sezioni nel testo della sezione disegnata; le combinazioni restano quelle del modulo.`;
      update();
      return;
    }
    if (isTable) {
      const answer = checkTable(bytes, file.name);
      if (answer.problem) { note.textContent = `${file.name}: ${answer.problem}`; return; }
      const rows = answer.rows.map((row) => row.values);
      // A table of actions on sections as drawn: the first section's combinations, Mx and My.
      if (rows[0].sezione) {
        const mine = rows.filter((v) => v.sezione === rows[0].sezione);
        showForm(true);
        fillForm(rows[0]);
        setCombinations(mine.map((v) => ({ label: v.label, N_Ed: v.N_Ed, M_Ed: v.M_Ed, My_Ed: v.My_Ed })));
        note.textContent = `${file.name}: ${mine.length} ${mine.length === 1 ? 'combinazione' : 'combinazioni'} della sezione ` +
          `${rows[0].sezione}` + (mine.length < rows.length ? `; le altre ${rows.length - mine.length} righe sono di altre sezioni e non sono caricate` : '') +
          (drawnName === rows[0].sezione ? '.' : `; aprire anche il file delle sezioni che la definisce.`);
        tableName = file.name.replace(/^.*[\\/]/, '');
        openedName = tableName;
        update();
        return;
      }
      const same = (a, b) => formFields.every((f) => a[f.name] === b[f.name]);
      let count = 1;
      while (count < rows.length && same(rows[count], rows[0])) ++count;
      showForm(false);
      fillForm(rows[0]);
      setCombinations(rows.slice(0, count));
      note.textContent = `${file.name}: ${count} ${count === 1 ? 'combinazione' : 'combinazioni'}` +
        (count < rows.length ? `; le altre ${rows.length - count} righe sono di altre sezioni e non sono caricate.` : '.');
      tableName = file.name.replace(/^.*[\\/]/, '');
      openedName = tableName;
    } else {
      const answer = readDataFile(bytes, file.name);
      if (answer.problem) { note.textContent = `${file.name}: ${answer.problem}`; return; }
      showForm(false);
      fillForm(answer.values);
      setCombinations([{ label: '', N_Ed: answer.values.N_Ed, M_Ed: answer.values.M_Ed }]);
      tableName = stemOf(file.name) + '.csv';
      openedName = file.name.replace(/^.*[\\/]/, '');
      note.textContent = `${file.name}: letto; la sezione è ora la tabella ${tableName}.`;
    }
    update();
  }
  $('#apri').addEventListener('change', (event) => { if (event.target.files[0]) openFile(event.target.files[0]); event.target.value = ''; });
  document.addEventListener('dragover', (event) => event.preventDefault());
  document.addEventListener('drop', (event) => {
    event.preventDefault();
    if (event.dataTransfer.files[0]) openFile(event.dataTransfer.files[0]);
  });

  // Files out: the batch's, byte for byte.
  function download(name, bytes, type) {
    const url = URL.createObjectURL(new Blob([bytes], { type }));
    const link = Object.assign(document.createElement('a'), { href: url, download: name });
    document.body.append(link);
    link.click();
    link.remove();
    setTimeout(() => URL.revokeObjectURL(url), 60000);
  }
  $('.file').addEventListener('click', (event) => {
    const kind = event.target.dataset?.file;
    if (kind === undefined || event.target.disabled) return;
    const stem = stemOf(tableName);
    if (kind === 'tabella') return download(tableName, encoder.encode(tableText()), 'text/csv');
    if (kind === 'sezioni') return download('sezioni.txt', encoder.encode(sectionText()), 'text/plain');
    const file = description.files.find((f) => String(f.kind) === kind);
    if (!file) return;
    const bytes = fileOfCheck(file.kind);
    const name = file.name.replace('{stem}', stem).replace('{row}', String(lastAnswer.rows[0].row));
    // The report is opened for printing; where a new window is refused, saved.
    if (file.print) {
      const url = URL.createObjectURL(new Blob([bytes], { type: file.type }));
      if (!window.open(url, '_blank')) download(name, bytes, file.type);
    } else {
      download(name, bytes, file.type);
    }
  });

  // The section's form: a rectangle's fields, or a section as drawn with its file's text.
  const headings = [$('h1').textContent, document.title];
  function showForm(drawn) {
    // The heading says which check: N and M, or N, Mx and My.
    $('h1').textContent = drawn ? 'Verifica a presso-flessione deviata (N, Mx, My) \u2013 dominio esatto' : headings[0];
    document.title = drawn ? 'dominio-mn \u2013 verifica a presso-flessione deviata' : headings[1];
    $('#forma').value = drawn ? 'disegnata' : '';
    document.body.classList.toggle('disegnata', drawn);
    $('#sezione-disegnata').hidden = !drawn;
    $('#sezione-rettangolare').hidden = drawn;
  }
  $('#forma').addEventListener('change', () => {
    showForm(isDrawn());
    if (isDrawn() && !sectionText().trim()) {
      $('#modello').value = 'pilastro';
      showModel();
    }
  });
  // A model's fields: typed, they make the section file's text anew.
  function modelText() {
    const model = drawnModels[$('#modello').value];
    if (!model) return;
    const values = {};
    let sound = true;
    for (const [name, , , isText] of model.fields) {
      const input = $(`#campi-modello [name="${name}"]`);
      const value = isText ? input.value : Number(input.value.trim().replace(',', '.'));
      const bad = !isText && !(Number.isFinite(value) && input.value.trim() !== '');
      if (bad) input.setAttribute('aria-invalid', 'true');
      else input.removeAttribute('aria-invalid');
      input.nextElementSibling.textContent = bad ? 'serve un numero' : '';
      sound &&= !bad;
      values[name] = value;
    }
    // The bars the model does not place, from the extra bars' table.
    values.extra = readExtraBars();
    if (sound && values.extra !== null) $('#testo-sezione').value = model.text(values);
  }
  // The extra bars' table: x, y and Ø in each row; a row left empty counts for nothing.
  const extraBody = $('#barre-extra tbody');
  function readExtraBars() {
    let text = '';
    const said = [];
    [...extraBody.rows].forEach((row, k) => {
      const inputs = [...row.querySelectorAll('input')];
      if (inputs.every((input) => input.value.trim() === '')) {
        for (const input of inputs) input.removeAttribute('aria-invalid');
        return;
      }
      const values = inputs.map((input) => Number(input.value.trim().replace(',', '.')));
      inputs.forEach((input, c) => {
        const bad = input.value.trim() === '' || !Number.isFinite(values[c]);
        if (bad) input.setAttribute('aria-invalid', 'true');
        else input.removeAttribute('aria-invalid');
        if (bad && !said.includes(k + 1)) said.push(k + 1);
      });
      text += `barra ${values.map(number).join(' ')}\n`;
    });
    $('#errori-barre-extra').textContent = said.length ? `barra ${said.join(', ')}: servono tre numeri (x, y, Ø)` : '';
    return said.length ? null : text;
  }
  /** Each row's inputs and button named by the row's number, which a removal changes. */
  function nameExtraBars() {
    [...extraBody.rows].forEach((row, k) => {
      ['x', 'y', 'Ø'].forEach((name, c) => row.cells[c].firstChild.setAttribute('aria-label', `${name} della barra ${k + 1} [mm]`));
      row.cells[3].firstChild.setAttribute('aria-label', `togli la barra ${k + 1}`);
    });
  }
  $('#aggiungi-barra').addEventListener('click', () => {
    const row = extraBody.insertRow();
    for (let c = 0; c < 3; ++c) row.insertCell().append(Object.assign(document.createElement('input'), { type: 'text', inputMode: 'decimal' }));
    row.insertCell().append(Object.assign(document.createElement('button'), { type: 'button', textContent: '×', className: 'togli' }));
    nameExtraBars();
    row.cells[0].firstChild.focus();
  });
  extraBody.addEventListener('click', (event) => {
    const row = event.target.closest('button.togli')?.closest('tr');
    if (!row) return;
    // The focus goes to a neighbouring row's remove button, else to the add button.
    const next = row.nextElementSibling ?? row.previousElementSibling;
    row.remove();
    nameExtraBars();
    (next ? next.cells[3].firstChild : $('#aggiungi-barra')).focus();
    modelText();
    update();
  });
  extraBody.addEventListener('input', modelText);
  function showModel() {
    const model = drawnModels[$('#modello').value];
    const box = $('#campi-modello');
    box.replaceChildren();
    $('#sezione-disegnata').classList.toggle('con-modello', Boolean(model));
    if (!model) return;
    for (const [name, label, value, isText] of model.fields) {
      const field = Object.assign(document.createElement('div'), { className: 'campo' + (isText ? ' largo' : '') });
      const id = 'modello-' + name;
      field.innerHTML = `<label for="${id}"></label><input id="${id}" name="${name}" type="text" inputmode="${isText ? 'text' : 'decimal'}">` +
                        '<span class="errore-campo errore-modello" aria-live="polite"></span>';
      field.querySelector('label').textContent = label;
      field.querySelector('input').value = String(value);
      box.append(field);
    }
    modelText();
  }
  $('#modello').addEventListener('change', showModel);
  $('#campi-modello').addEventListener('input', modelText);

  // Editing: every keystroke checks again; Enter in a combination adds one.
  $('#modulo').addEventListener('submit', (event) => event.preventDefault());
  $('#modulo').addEventListener('input', (event) => { keepRemembered = false; if (!event.target.closest('#barre')) update(); });
  $('#modulo').addEventListener('change', (event) => { if (event.target.tagName === 'SELECT') update(); });
  // A typed value goes into its combination first.
  combinationBody.addEventListener('input', (event) => {
    const row = event.target.closest('tr');
    if (row && event.target.name) combos[row.sectionRowIndex][event.target.name] = event.target.value;
  });
  combinationBody.addEventListener('keydown', (event) => {
    if (event.key !== 'Enter' || event.target.tagName !== 'INPUT') return;
    event.preventDefault();
    const row = addCombination({}, event.target.closest('tr').sectionRowIndex);
    if (row) $('input', row).focus();
    update();
  });
  $('#modulo').addEventListener('keydown', (event) => {
    if (event.key === 'Enter' && event.target.tagName === 'INPUT' && !event.target.closest('#combinazioni')) event.preventDefault();
  });
  combinationBody.addEventListener('click', (event) => {
    if (event.target.tagName !== 'BUTTON') return;
    const at = event.target.closest('tr').sectionRowIndex;
    combos.splice(at, 1);
    renderCombinations(at);
    const next = combinationBody.rows[Math.min(at, combinationBody.rows.length - 1)];
    if (next) $('button', next).focus();
    else $('#aggiungi').focus();
    update();
  });
  $('#aggiungi').addEventListener('click', () => {
    const row = addCombination();
    if (row) $('input', row).focus();
    update();
  });
  // Rows copied from a spreadsheet, into the combinations from the one pasted
  // into on (new ones after the last): each line's cells from the cell pasted
  // into, one column each (a FEM export's N, Mx, My into N), or from the name
  // where the first cell is a name. A number for a name is refused, with a word.
  const isNumberText = (text) => /^[-+]?(\d[\d.]*(,\d*)?|\d*[.,]\d+)([eE][-+]?\d+)?$/.test(text.trim());
  combinationBody.addEventListener('paste', (event) => {
    const text = event.clipboardData.getData('text/plain');
    if (!/[\t;\n]/.test(text.trim())) return;
    event.preventDefault();
    const row = event.target.closest('tr');
    const from = row ? row.sectionRowIndex : combos.length;
    const lines = text.split(/\r?\n/).filter((l) => l.trim()).map((line) => line.split(/\t|;/).map((c) => c.trim()));
    if (from + lines.length > mostCombinations) {
      markInvalid(event.target, `${lines.length} righe incollate: la pagina tiene al massimo ${mostCombinations} combinazioni ` +
        '(le tabelle pi\u00f9 lunghe si verificano con dominio-mn-batch)');
      return;
    }
    const target = combinationFields.indexOf(event.target.name);
    const first = lines[0]?.[0] ?? '';
    const column = isNumberText(first) ? Math.max(target, 1) : 0;
    if (target === 0 && isNumberText(first)) {
      markInvalid(event.target, `incollato "${first}" come nome: i valori incollati iniziano con un numero, incollarli nella cella N`);
      return;
    }
    let k = from;
    for (const cells of lines) {
      const values = { label: '', N_Ed: '', M_Ed: '', My_Ed: '', ...(combos[k] ?? {}) };
      cells.forEach((cell, c) => { if (column + c < combinationFields.length) values[combinationFields[column + c]] = cell; });
      combos[k++] = values;
    }
    renderCombinations(from);
    update();
  });
  window.addEventListener('hashchange', () => {
    if (location.hash.slice(1) !== sectionLink()) { openLink(location.hash, 'Il collegamento'); update(); }
  });

  // The first section: a link's, else the last one's, else the worked example.
  let start = location.hash.length > 1 ? location.hash : null;
  if (!start) {
    let saved = null;
    try { saved = localStorage.getItem(storageKey); } catch { /* no storage */ }
    if (saved !== null) {
      // Any local page can write it: what does not read is dropped, with a word, never a blank page.
      let read = null;
      try { read = JSON.parse(saved); } catch { /* not JSON */ }
      if (read && typeof read === 'object' && typeof read.link === 'string' && read.link.length < largestFile) {
        start = read.link;
        if (typeof read.tableName === 'string' && /^[^\\/]{1,200}$/.test(read.tableName)) tableName = read.tableName;
      } else {
        try { localStorage.removeItem(storageKey); } catch { /* no storage */ }
        $('#messaggio-file').textContent = 'La sezione ricordata non si legge ed è stata scartata: si parte da una nuova.';
      }
    }
  }
  try {
    if (start) openLink(start, location.hash.length > 1 ? 'Il collegamento' : 'La sezione ricordata');
    else applyLink(newSection);
  } catch {
    $('#messaggio-file').textContent = 'Il collegamento non si legge: si parte da una nuova sezione.';
    applyLink(newSection);
  }
  update();

  // For scripts and tests: the core's calls as the page makes them.
  window.dominio = { checkTable, setSections, readDataFile, fileOfCheck, tableText, update, get tableName() { return tableName; },
                     readyAt: performance.now() };
  document.documentElement.dataset.pronta = 'true';
})().catch((error) => {
  document.body.prepend(Object.assign(document.createElement('p'), { className: 'errore', textContent: `La pagina non si avvia: ${error}` }));
});
