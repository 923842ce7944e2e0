import { useT } from "../../shell/i18n";

export interface ViewPlaceholderProps {
  titleKey?: string;
  title?: string;
  view: string;
}

/** A calm stand-in for views that arrive later: the view's title on the workspace background. */
export function ViewPlaceholder({ titleKey, title, view }: ViewPlaceholderProps) {
  const { t } = useT();
  return (
    <div className="view-placeholder" data-view={view} data-testid={`view-${view}`}>
      <h1>{title ?? (titleKey ? t(titleKey) : "")}</h1>
    </div>
  );
}
