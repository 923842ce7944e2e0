import { Frame } from "./frame";

export function App() {
  return <Frame />;
}
