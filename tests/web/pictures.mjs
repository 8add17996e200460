// The pictures the browser tests compare: the headless program's PPM files
// and the canvas's PNGs as {width, height, rgb}, text cells as pixel areas,
// and how many pixels of an area two pictures differ in.
import { execFileSync } from "node:child_process";

// A binary PPM (P6) as {width, height, rgb}.
export function parsePpm(bytes) {
  const header = bytes.subarray(0, 64).toString("latin1").match(/^P6\s+(\d+)\s+(\d+)\s+255\s/);
  if (!header) throw new Error("not a PPM file");
  return { width: +header[1], height: +header[2], rgb: bytes.subarray(header[0].length) };
}

// Any image file ImageMagick reads, as a PPM.
export const decode = (png) =>
  parsePpm(execFileSync("convert", ["png:-", "ppm:-"], { input: png, maxBuffer: 64 << 20 }));

// How many pixels of the area {x, y, w, h} differ, leaving out the masks;
// -1 when the two pictures are not of one size.
export function differ(a, b, area, masks = []) {
  if (a.width !== b.width || a.height !== b.height) return -1;
  let count = 0;
  for (let y = area.y; y < area.y + area.h; y++) {
    for (let x = area.x; x < area.x + area.w; x++) {
      if (masks.some((m) => x >= m.x && x < m.x + m.w && y >= m.y && y < m.y + m.h)) continue;
      const i = (y * a.width + x) * 3;
      if (a.rgb[i] !== b.rgb[i] || a.rgb[i + 1] !== b.rgb[i + 1] || a.rgb[i + 2] !== b.rgb[i + 2]) count++;
    }
  }
  return count;
}

// Text cells of the graphics screen (8 x 16 pixels each, 1-based) as an area.
export const cells = (col1, row1, col2, row2) => ({ x: (col1 - 1) * 8, y: (row1 - 1) * 16,
                                                     w: (col2 - col1 + 1) * 8, h: (row2 - row1 + 1) * 16 });
