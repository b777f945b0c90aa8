import { StrictMode } from "react";
import { createRoot } from "react-dom/client";

createRoot(document.getElementById("root")!).render(
  <StrictMode>
    <div className="editor-app">Tavelmoor Video Editor</div>
  </StrictMode>,
);
