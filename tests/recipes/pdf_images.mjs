// Prints what a PDF holds, as "pages N, jpeg N, png N, other N": its pages
// and its images by the filter they are stored with, JPEG's DCTDecode or PNG's
// FlateDecode, and those stored otherwise (uncompressed, say); the alpha masks
// of PNG images (an image's /SMask) are not counted. Loading it with pdf-lib
// also checks that the file is a PDF that a reader can parse.
// Usage: node pdf_images.mjs FILE.pdf   (from a folder whose node_modules holds pdf-lib)
import { readFileSync } from "node:fs";
import { PDFDocument, PDFName, PDFRawStream } from "pdf-lib";

const pdf = await PDFDocument.load(readFileSync(process.argv[2]));
const images = [];
const masks = new Set();
for (const [ref, object] of pdf.context.enumerateIndirectObjects()) {
  if (!(object instanceof PDFRawStream)) continue;
  const dict = object.dict;
  if (dict.get(PDFName.of("Subtype")) !== PDFName.of("Image")) continue;
  images.push({ ref, dict });
  const mask = dict.get(PDFName.of("SMask"));
  if (mask) masks.add(mask.toString());
}
const count = { jpeg: 0, png: 0, other: 0 };
for (const { ref, dict } of images) {
  if (masks.has(ref.toString())) continue;
  const filter = String(dict.get(PDFName.of("Filter")));
  if (filter.includes("/DCTDecode")) count.jpeg++;
  else if (filter.includes("/FlateDecode")) count.png++;
  else count.other++;
}
console.log(`pages ${pdf.getPageCount()}, jpeg ${count.jpeg}, png ${count.png}, other ${count.other}`);
