import { useCallback, useLayoutEffect, useState } from "react";
import type { RefObject } from "react";
import { PIXELS_PER_SECOND } from "./timelineGeometry";

// What part of the timeline is drawn: clips of rows in the panel's view that
// lie within `from`..`to` seconds. Drawing only these keeps every frame of a
// drag cheap in a project of many clips; margins of half a view on each
// side keep clips drawn before they scroll into sight. null: not measured
// (yet), so everything is drawn.
export interface TimelineView {
  from: number;
  to: number;
  rows: ReadonlySet<string>;
}

// Window edges move in steps of this many pixels, so scrolling redraws the
// rows only when it crosses a step.
const STEP_PX = 240;

export function clipInView(view: TimelineView | null, clip: { trackStart: number; trackEnd: number }): boolean {
  return view === null || (clip.trackEnd >= view.from && clip.trackStart <= view.to);
}

export function rowInView(view: TimelineView | null, trackId: string): boolean {
  return view === null || view.rows.has(trackId);
}

function measure(panel: HTMLElement, scroll: HTMLElement): TimelineView | null {
  const width = scroll.clientWidth;
  const height = panel.clientHeight;
  if (width === 0 || height === 0) return null;
  const from = Math.floor((scroll.scrollLeft - width / 2) / STEP_PX) * STEP_PX;
  const to = Math.ceil((scroll.scrollLeft + 1.5 * width) / STEP_PX) * STEP_PX;
  const panelTop = panel.getBoundingClientRect().top;
  const rows = new Set<string>();
  for (const row of scroll.querySelectorAll<HTMLElement>("[data-track-id]")) {
    const rect = row.getBoundingClientRect();
    // Rows up to half a view above or below the visible part count as in view.
    if (rect.bottom >= panelTop - height / 2 && rect.top <= panelTop + 1.5 * height) rows.add(row.dataset.trackId!);
  }
  return { from: from / PIXELS_PER_SECOND, to: to / PIXELS_PER_SECOND, rows };
}

function sameView(a: TimelineView | null, b: TimelineView | null): boolean {
  if (a === null || b === null) return a === b;
  if (a.from !== b.from || a.to !== b.to || a.rows.size !== b.rows.size) return false;
  for (const id of a.rows) if (!b.rows.has(id)) return false;
  return true;
}

// Follows the panel's vertical and the scroll area's horizontal scrolling and
// both their sizes; measures again when the rows change.
export function useTimelineView(
  panelRef: RefObject<HTMLElement | null>,
  scrollRef: RefObject<HTMLElement | null>,
  rowKey: string,
): TimelineView | null {
  const [view, setView] = useState<TimelineView | null>(null);
  const update = useCallback(() => {
    const panel = panelRef.current;
    const scroll = scrollRef.current;
    if (!panel || !scroll) return;
    const next = measure(panel, scroll);
    setView((current) => (sameView(current, next) ? current : next));
  }, [panelRef, scrollRef]);

  useLayoutEffect(update, [update, rowKey]);

  useLayoutEffect(() => {
    const panel = panelRef.current;
    const scroll = scrollRef.current;
    if (!panel || !scroll) return;
    panel.addEventListener("scroll", update, { passive: true });
    scroll.addEventListener("scroll", update, { passive: true });
    window.addEventListener("resize", update);
    const resizes = typeof ResizeObserver === "undefined" ? null : new ResizeObserver(update);
    resizes?.observe(panel);
    resizes?.observe(scroll);
    return () => {
      panel.removeEventListener("scroll", update);
      scroll.removeEventListener("scroll", update);
      window.removeEventListener("resize", update);
      resizes?.disconnect();
    };
  }, [panelRef, scrollRef, update]);

  return view;
}
