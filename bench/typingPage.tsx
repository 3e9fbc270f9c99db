// The typing benchmark's page: the journal editor of one long day on its own, owned the way the
// shell owns it (every change handed back at once) but without the store's filing. The page
// records, for every key press, the time from the key event to the end of the next frame.
import { useState } from 'react';
import { createRoot } from 'react-dom/client';
import '../ui/theme/index';
import { JournalEditor } from '../ui/editor/JournalEditor';
import { typingDay } from './typingDay';
import { installKeyToFrame } from './typingKeyToFrame';

const day = typingDay();

function EditorDay() {
  const [text, setText] = useState(day.text);
  return (
    <JournalEditor
      date={day.date}
      value={text}
      files={day.keywords}
      filed={day.filed}
      onChange={setText}
      onActivate={() => undefined}
    />
  );
}

function Page() {
  return (
    <div style={{ display: 'flex', justifyContent: 'center', height: '100vh' }}>
      <main className="desk">
        <EditorDay />
      </main>
    </div>
  );
}

const root = document.getElementById('root');
if (root !== null) createRoot(root).render(<Page />);
installKeyToFrame();
