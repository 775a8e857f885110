import { useLayoutEffect, useRef } from 'preact/hooks';
import { clearInvitationQr, drawInvitationQr } from './invitation-qr';

/** The invitation's QR code, drawn while it is shown and wiped when it goes. */
export function InvitationQr(props: { invitation: string; label: string }) {
  const canvas = useRef<HTMLCanvasElement>(null);
  useLayoutEffect(() => {
    const target = canvas.current;
    if (!target) return;
    drawInvitationQr(target, props.invitation);
    return () => clearInvitationQr(target);
  }, [props.invitation]);
  return <canvas ref={canvas} class="invitation-qr" role="img" aria-label={props.label} />;
}
