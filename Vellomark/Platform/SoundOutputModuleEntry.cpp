// The entry of the sound module (see SoundOutputModule): the program that loads it asks for
// a playback by this one C name and owns what it gets.
#include "Platform/QtSoundOutput.h"

#include <QtGlobal>

extern "C" Q_DECL_EXPORT vellomark::SoundPlayback* vellomark_sound_playback(const QByteArray& waveImage)
{
    return vellomark::QtSoundOutput::createPlayback(waveImage).release();
}
