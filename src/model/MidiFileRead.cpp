/*
 * Holds one process-wide integer behind a getter and a setter, and has the process reset helper
 * set it back to 0.
 */
#include "model/MidiFileRead.h"

#include "Platform.h"

namespace {

int s_midiFileRead = 0;

void ResetMidiFileRead()
{
    s_midiFileRead = 0;
}

KvProcessReset s_resetMidiFileRead("MIDI file read", &ResetMidiFileRead);

} // namespace

int GetMidiFileRead()
{
    return s_midiFileRead;
}

void SetMidiFileRead(int value)
{
    s_midiFileRead = value;
}
