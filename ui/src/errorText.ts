// A rejection's value as the text the user reads. The native bridge rejects
// with an Error whose message is the command's own error text.
export function errorText(reason: unknown): string {
  return reason instanceof Error ? reason.message : String(reason);
}
