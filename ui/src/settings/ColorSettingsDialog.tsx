import { useSyncExternalStore } from "react";
import { Modal } from "../kit";
import { storeActions } from "../shell/actions";
import { useT } from "../shell/i18n";
import {
  BUILT_IN_OVERDUE,
  BUILT_IN_PRIORITY,
  BUILT_IN_STATUS,
  closeColorSettings,
  getColorSettingsScope,
  PRIORITY_KEYS,
  STATUS_KEYS,
  subscribeColorSettings,
  type ColorMap,
  type ColorSettings,
  type StatusKey,
} from "../shell/theme";
import { useStore } from "../store";
import { ColorRow } from "./ColorRow";

/** The colour settings, global or for one project; every change applies at once. */
export function ColorSettingsDialog() {
  const scope = useSyncExternalStore(subscribeColorSettings, getColorSettingsScope);
  const colors = (useStore((s) => s.colors) ?? {}) as ColorSettings;
  const projectId = scope?.scope === "project" ? scope.projectId : null;
  const project = useStore((s) => (projectId ? s.projects.find((p) => p.id === projectId) : undefined));
  const { t } = useT();
  if (!scope || (projectId && !project)) return null;
  const own = (project?.statusColors ?? {}) as ColorMap<StatusKey>;

  const statusRows = STATUS_KEYS.map((status) => {
    const global = colors.status?.[status] ?? null;
    const chosen = projectId ? (own[status] ?? null) : global;
    const fallback = projectId ? (global ?? BUILT_IN_STATUS[status]) : BUILT_IN_STATUS[status];
    const change = (color: string | null) =>
      projectId
        ? storeActions.setProjectStatusColors(projectId, { [status]: color })
        : storeActions.setColors({ status: { [status]: color } });
    return <ColorRow key={status} label={t(`status.${status}`)} chosen={chosen} fallback={fallback} onChange={change} />;
  });

  return (
    <Modal
      title={t(projectId ? "colors.projectTitle" : "colors.title")}
      onClose={closeColorSettings}
      testId="color-settings"
      footer={
        <button type="button" className="btn" onClick={closeColorSettings}>
          {t("common.close")}
        </button>
      }
    >
      {projectId && <p className="modal-note">{t("colors.overridesGlobal")}</p>}
      <h3 className="modal-section">{t("colors.statuses")}</h3>
      {statusRows}
      {!projectId && (
        <>
          <h3 className="modal-section">{t("colors.priorities")}</h3>
          {PRIORITY_KEYS.map((priority) => (
            <ColorRow
              key={priority}
              label={t(`priority.${priority}`)}
              chosen={colors.priority?.[priority] ?? null}
              fallback={BUILT_IN_PRIORITY[priority]}
              onChange={(color) => storeActions.setColors({ priority: { [priority]: color } })}
            />
          ))}
          <h3 className="modal-section">{t("colors.overdue")}</h3>
          <ColorRow
            label={t("colors.overdueLabel")}
            chosen={colors.overdue ?? null}
            fallback={BUILT_IN_OVERDUE}
            onChange={(color) => storeActions.setColors({ overdue: color })}
          />
        </>
      )}
    </Modal>
  );
}
