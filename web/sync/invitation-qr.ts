/** The invitation as a QR code on a canvas: one pixel per module, a quiet zone of 4, black on white. */
import { correction, generate, mode } from 'lean-qr';
import { formatInvitation, parseInvitation } from './invitation';

/** Modules of white around the code. */
export const QR_QUIET_ZONE = 4;

/**
 * Draws the invitation (validated first) as a QR code: its UTF-8 bytes in byte mode behind the
 * UTF-8 ECI, correction level M, the smallest version that holds it, the mask by the standard's
 * penalty rules. The canvas takes the code's size.
 */
export function drawInvitationQr(canvas: HTMLCanvasElement, invitation: string): void {
  const text = formatInvitation(parseInvitation(invitation));
  const code = generate(mode.multi(mode.eci(26), mode.bytes(new TextEncoder().encode(text))), {
    minCorrectionLevel: correction.M,
    maxCorrectionLevel: correction.M,
  });
  code.toCanvas(canvas, { on: [0, 0, 0, 255], off: [255, 255, 255, 255], pad: QR_QUIET_ZONE });
}

/** Empties the canvas: at zero size it holds no trace of the code. */
export function clearInvitationQr(canvas: HTMLCanvasElement): void {
  canvas.width = 0;
  canvas.height = 0;
}
