/** One pending call that restarts on every `schedule`; `flush` runs it now, `cancel` drops it. */
export class Debounced<T> {
  private timer: ReturnType<typeof setTimeout> | null = null;
  private value: T | undefined;
  private has = false;

  constructor(
    private readonly delayMs: number,
    private readonly run: (value: T) => void,
  ) {}

  schedule(value: T): void {
    this.value = value;
    this.has = true;
    if (this.timer !== null) clearTimeout(this.timer);
    this.timer = setTimeout(() => this.flush(), this.delayMs);
  }

  get pending(): boolean {
    return this.has;
  }

  peek(): T | undefined {
    return this.has ? this.value : undefined;
  }

  flush(): void {
    if (this.timer !== null) clearTimeout(this.timer);
    this.timer = null;
    if (!this.has) return;
    const value = this.value as T;
    this.has = false;
    this.value = undefined;
    this.run(value);
  }

  cancel(): void {
    if (this.timer !== null) clearTimeout(this.timer);
    this.timer = null;
    this.has = false;
    this.value = undefined;
  }
}
