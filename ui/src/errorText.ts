// A rejection's value as the text the user reads. The native bridge rejects
// with an Error whose message is the command's own error text.
export function errorText(reason: unknown): string {
  return reason instanceof Error ? reason.message : String(reason);
}

// At most this many of a failure's last lines make its summary.
const SUMMARY_LINES = 3;

// The last lines of a failure text, where FFmpeg names the cause ("...:
// Read-only file system"), for the user to read first; null when that
// would be the whole text. FFmpeg indents the details of its streams and
// options, so an indented line ends the summary, which keeps the messages
// after the details (an indented last line is a summary of its own).
export function failureSummary(text: string): string | null {
  const lines = text.split("\n").map((line) => line.trimEnd()).filter((line) => line !== "");
  const summary: string[] = [];
  for (let i = lines.length - 1; i >= 0 && summary.length < SUMMARY_LINES; i--) {
    const indented = /^\s/.test(lines[i]);
    if (indented && summary.length > 0) break;
    summary.unshift(lines[i]);
    if (indented) break;
  }
  return summary.length === lines.length ? null : summary.join("\n");
}
