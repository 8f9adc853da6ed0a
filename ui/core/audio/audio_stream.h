#pragma once
// A live mono signal shared by everything that records or analyses it: the
// compressed recorder, the PCM chunk capture and the silence detector all
// listen to the same stream. Blocks arrive on the UI thread's event loop.

#include <QObject>
#include <QVector>

namespace orvik::ui {

class AudioStream : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    virtual int sampleRate() const = 0;
    // Releases the input behind the stream (the microphone, a file reader).
    // Safe to repeat; no block arrives after it.
    virtual void stopTracks() = 0;
    virtual bool isLive() const = 0;

Q_SIGNALS:
    // Samples in [-1, 1], in order, without gaps.
    void samples(const QVector<float> &block);
    // The input ended on its own (a file ran out, the device went away).
    void ended();
};

}  // namespace orvik::ui
