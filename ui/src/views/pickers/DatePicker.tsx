import { ChevronLeft, ChevronRight } from "lucide-react";
import { useMemo, useState } from "react";
import { Popover, type AnchorRect } from "../../kit";
import { useT } from "../../shell/i18n";
import {
  dateKeyInZone,
  endOfDayInZone,
  formatDateKey,
  monthNames,
  todayKey,
  userTimeZone,
  weekdayNames,
  zonedParts,
} from "../../shell/time";
import { calendarCells } from "./calendarGrid";
import { shiftMonth } from "./calendarMath";

export interface DatePickerProps {
  anchor: AnchorRect;
  value: number | null;
  /** A day's end in the user's zone, or null for "Clear date". */
  onSelect: (value: number | null) => void;
  onClose: () => void;
  clearable?: boolean;
  ignore?: (HTMLElement | null | undefined)[];
}

export function DatePicker({ anchor, value, onSelect, onClose, clearable = false, ignore }: DatePickerProps) {
  const { t, language } = useT();
  const zone = userTimeZone();
  const [month, setMonth] = useState(() => {
    const parts = zonedParts(value ?? Date.now(), zone) ?? zonedParts(Date.now(), zone)!;
    return { year: parts.year, month0: parts.month0 };
  });
  const months = useMemo(() => monthNames(language, "long"), [language]);
  const weekdays = useMemo(() => weekdayNames(language, "short"), [language]);
  const today = todayKey(zone);
  const selectedKey = value === null ? null : dateKeyInZone(value, zone);
  const choose = (day: number) => {
    onSelect(endOfDayInZone(month.year, month.month0, day, zone));
    onClose();
  };

  return (
    <Popover anchor={anchor} onClose={onClose} width={232} ignore={ignore} className="vm-date-picker" testId="date-picker">
      <div className="vm-cal-header">
        <button type="button" className="vm-icon-button" aria-label="‹" onClick={() => setMonth(shiftMonth(month.year, month.month0, -1))}>
          <ChevronLeft size={16} />
        </button>
        <span className="vm-cal-title">
          {months[month.month0]} {month.year}
        </span>
        <button type="button" className="vm-icon-button" aria-label="›" onClick={() => setMonth(shiftMonth(month.year, month.month0, 1))}>
          <ChevronRight size={16} />
        </button>
      </div>
      <div className="vm-cal-grid">
        {weekdays.map((name) => (
          <span key={name} className="vm-cal-weekday">
            {name}
          </span>
        ))}
        {calendarCells(month.year, month.month0).map((day, i) => {
          if (day === null) return <span key={`e${i}`} className="vm-cal-empty" />;
          const key = formatDateKey(month.year, month.month0, day);
          const classes = ["vm-cal-day", key === today ? "today" : "", key === selectedKey ? "selected" : ""].join(" ").trim();
          return (
            <button key={key} type="button" className={classes} data-date={key} onClick={() => choose(day)}>
              {day}
            </button>
          );
        })}
      </div>
      {clearable && value !== null && (
        <button
          type="button"
          className="vm-cal-clear"
          onClick={() => {
            onSelect(null);
            onClose();
          }}
        >
          <span aria-hidden>✕</span> {t("datePicker.clearDate")}
        </button>
      )}
    </Popover>
  );
}
