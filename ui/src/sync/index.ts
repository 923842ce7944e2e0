export { startSyncTriggers, type Invoke, type TriggerEnvironment, type TriggerTarget } from "./syncTriggers";
