/** Reading an invitation back from a QR image, with the platform's barcode detector where it has one. */
import { syncFail, SyncError } from './errors';
import { parseInvitation } from './invitation';

/** Bounds of a QR image the join panel reads. */
export const QrImageLimit = {
  bytes: 5_242_880,
  side: 8192,
  area: 16_000_000,
  codes: 64,
} as const;

/** The image types the chooser offers and the reader takes. */
export const QR_IMAGE_TYPES = ['image/png', 'image/jpeg', 'image/webp'] as const;

/** A decoded image: its size, and its release. */
export interface DecodedImage {
  readonly width: number;
  readonly height: number;
  readonly source: unknown;
  close(): void;
}

/** What reading needs of the platform: a QR detector (or none) and an image decoder. */
export interface QrPlatform {
  detector(): Promise<{ detect(source: unknown): Promise<readonly { rawValue: string }[]> } | null>;
  decode(file: Blob): Promise<DecodedImage>;
}

interface DetectorClass {
  new (options: { formats: string[] }): { detect(source: unknown): Promise<{ rawValue: string }[]> };
  getSupportedFormats(): Promise<string[]>;
}

/** The platform's barcode detector, when it reads QR codes, and its image decoding. */
export const platformQr: QrPlatform = {
  async detector() {
    const Detector = (globalThis as { BarcodeDetector?: DetectorClass }).BarcodeDetector;
    if (typeof Detector !== 'function') return null;
    try {
      if (!(await Detector.getSupportedFormats()).includes('qr_code')) return null;
      return new Detector({ formats: ['qr_code'] });
    } catch {
      return null;
    }
  },
  async decode(file) {
    const bitmap = await createImageBitmap(file);
    return { width: bitmap.width, height: bitmap.height, source: bitmap, close: () => bitmap.close() };
  },
};

/** Whether QR images can be read here. */
export async function qrReadingAvailable(platform: QrPlatform = platformQr): Promise<boolean> {
  return (await platform.detector()) !== null;
}

/**
 * The one invitation a QR image holds. Refuses without a detector, an empty, oversized or
 * untyped file (`MIRL_QR_UNAVAILABLE`), an image above 8192 pixels a side or 16 million in all
 * (`MIRL_QR_IMAGE_TOO_LARGE`), and anything but exactly one distinct valid invitation among at
 * most 64 codes (`MIRL_INVALID_QR`). The decoded image is released in every case.
 */
export async function readInvitationImage(file: Blob, platform: QrPlatform = platformQr): Promise<string> {
  const detector = await platform.detector();
  if (!detector || file.size === 0 || file.size > QrImageLimit.bytes || !(QR_IMAGE_TYPES as readonly string[]).includes(file.type)) {
    syncFail(SyncError.qrUnavailable);
  }
  let image: DecodedImage;
  try {
    image = await platform.decode(file);
  } catch {
    syncFail(SyncError.invalidQr);
  }
  try {
    const { width, height } = image;
    if (width > QrImageLimit.side || height > QrImageLimit.side || width * height > QrImageLimit.area) syncFail(SyncError.qrImageTooLarge);
    let codes: readonly { rawValue: string }[];
    try {
      codes = await detector.detect(image.source);
    } catch {
      syncFail(SyncError.invalidQr);
    }
    if (codes.length > QrImageLimit.codes) syncFail(SyncError.invalidQr);
    return oneInvitation(codes.map((code) => code.rawValue));
  } finally {
    image.close();
  }
}

/** The single distinct invitation among decoded values (each trimmed), else `MIRL_INVALID_QR`. */
export function oneInvitation(values: readonly unknown[]): string {
  const found = new Set<string>();
  for (const value of values) {
    if (typeof value !== 'string') continue;
    const text = value.trim();
    try {
      parseInvitation(text);
    } catch {
      continue;
    }
    found.add(text);
  }
  if (found.size !== 1) syncFail(SyncError.invalidQr);
  return [...found][0];
}
