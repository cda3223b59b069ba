// Gathers what Chromium computed: for each list item and paragraph, its
// label (from its list's start and its place, in the list style it draws),
// level, place and background; for each run of text, its font, background
// and frame; for each cell, its borders and background, and the tables
// inside cells; for each picture, what it decoded; for each word, where it
// stands and how it shows, whatever element shows it; the links' targets.
// The report goes in a <pre>.
function counterText(n, type) {
  const letters = (n) => { let s = ''; for (; n > 0; n = Math.floor((n - 1) / 26)) s = String.fromCharCode(97 + (n - 1) % 26) + s; return s; };
  const roman = (n) => { const d = [[1000,'m'],[900,'cm'],[500,'d'],[400,'cd'],[100,'c'],[90,'xc'],[50,'l'],[40,'xl'],[10,'x'],[9,'ix'],[5,'v'],[4,'iv'],[1,'i']]; let s = ''; for (const [v, r] of d) for (; n >= v; n -= v) s += r; return s; };
  switch (type) {
    case 'decimal': return n + '.';
    case 'lower-alpha': case 'lower-latin': return letters(n) + '.';
    case 'upper-alpha': case 'upper-latin': return letters(n).toUpperCase() + '.';
    case 'lower-roman': return roman(n) + '.';
    case 'upper-roman': return roman(n).toUpperCase() + '.';
    default: return type; // disc, circle, square
  }
}
const body = document.body.getBoundingClientRect().left;
const report = { blocks: {}, runs: {}, cells: {}, images: [] };
for (const block of document.querySelectorAll('p, li')) {
  const style = getComputedStyle(block);
  const entry = { tag: block.tagName.toLowerCase(), left: Math.round(block.getBoundingClientRect().left - body),
                  marginTop: style.marginTop, marginBottom: style.marginBottom, lineHeight: style.lineHeight,
                  fontSize: style.fontSize, background: style.backgroundColor, level: 0 };
  for (let up = block.parentElement; up; up = up.parentElement) if (up.tagName == 'LI') ++entry.level;
  if (block.tagName == 'LI') {
    const type = style.listStyleType;
    if (type.startsWith('"')) {
      entry.label = JSON.parse(type).trim();
    } else {
      const list = block.parentElement;
      const items = Array.from(list.children).filter((e) => e.tagName == 'LI');
      entry.label = counterText((list.tagName == 'OL' ? list.start : 1) + items.indexOf(block), type);
    }
  }
  let text = '';
  for (const node of block.childNodes) if (node.tagName != 'OL' && node.tagName != 'UL') text += node.textContent;
  report.blocks[text.trim()] = entry;
}
for (const span of document.querySelectorAll('span')) {
  const style = getComputedStyle(span);
  report.runs[span.textContent.trim()] = { fontFamily: style.fontFamily, fontSize: style.fontSize, verticalAlign: style.verticalAlign,
                                           backgroundImage: style.backgroundImage, background: style.backgroundColor,
                                           border: style.borderTopWidth + ' ' + style.borderTopStyle };
}
report.links = Array.from(document.querySelectorAll('a'), (a) => a.href);
for (const cell of document.querySelectorAll('td')) {
  const style = getComputedStyle(cell);
  report.cells[cell.textContent.trim()] = { top: style.borderTopWidth + ' ' + style.borderTopStyle + ' ' + style.borderTopColor,
                                            left: style.borderLeftWidth + ' ' + style.borderLeftStyle + ' ' + style.borderLeftColor,
                                            background: style.backgroundColor };
}
report.nestedTables = document.querySelectorAll('td table').length;
// Each picture with the colour of its middle pixel, as the browser decoded it.
for (const image of document.querySelectorAll('img')) {
  const canvas = document.createElement('canvas');
  canvas.width = image.naturalWidth;
  canvas.height = image.naturalHeight;
  const context = canvas.getContext('2d');
  context.drawImage(image, 0, 0);
  const middle = image.naturalWidth ? Array.from(context.getImageData(image.naturalWidth >> 1, image.naturalHeight >> 1, 1, 1).data) : [];
  report.images.push({ complete: image.complete, naturalWidth: image.naturalWidth, naturalHeight: image.naturalHeight,
                       width: image.width, height: image.height, middle: middle });
}
report.texts = {};
const walker = document.createTreeWalker(document.body, NodeFilter.SHOW_TEXT);
for (let node = walker.nextNode(); node; node = walker.nextNode()) {
  if (node.parentElement.closest('script')) continue;
  const style = getComputedStyle(node.parentElement);
  // Lines and raising come from any element around the text.
  const lines = new Set();
  let raised = 'baseline';
  for (let up = node.parentElement; up && up != document.body; up = up.parentElement) {
    const upStyle = getComputedStyle(up);
    for (const line of upStyle.textDecorationLine.split(' ')) if (line != 'none') lines.add(line);
    if (raised == 'baseline' && (upStyle.verticalAlign == 'super' || upStyle.verticalAlign == 'sub')) raised = upStyle.verticalAlign;
  }
  for (const word of node.textContent.matchAll(/\S+/g)) {
    const range = document.createRange();
    range.setStart(node, word.index);
    range.setEnd(node, word.index + word[0].length);
    const rect = range.getBoundingClientRect();
    report.texts[word[0]] = { left: Math.round(rect.left - body), right: Math.round(rect.right - body), top: Math.round(rect.top),
                              bold: parseInt(style.fontWeight) >= 600, italic: style.fontStyle == 'italic',
                              lines: Array.from(lines).sort().join(' '), raised: raised };
  }
}
const pre = document.createElement('pre');
pre.id = 'report';
pre.textContent = JSON.stringify(report);
document.body.appendChild(pre);
