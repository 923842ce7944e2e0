import { Frame } from "../shell";

export function App() {
  return <Frame />;
}
