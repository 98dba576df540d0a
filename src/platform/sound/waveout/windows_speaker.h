// What the waveOut speaker (windows_speaker.cpp) offers the rest of the
// Windows platform and its tests. Nothing outside src/platform/sound/waveout and
// the Windows tests includes this.
#pragma once

// When sound was on but no audio device opened: one line on standard error
// saying that the game played silently, and why; nothing when the device
// played or is still opening. Runs at exit, after the console is given back
// and the game's last message (speakerOpen registers it).
void windowsSpeakerReport();
