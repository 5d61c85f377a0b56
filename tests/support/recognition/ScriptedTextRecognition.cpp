// A stand-in for the text recognition program, for the tests of the application's side: it
// speaks the same messages on descriptor 3 and behaves as its script says. Arguments: the
// script file, whose first line names the behaviour, and a file to which it adds one line
// per thing it does ("started <pid>", "load", "recognize", "stop", "end").
//
//   answer <word>...    loads, and answers each recognition with one line of the words
//   linger <word>...    the same, but stays after the application closes its end
//   noisy <word>...     the same, after writing 1 MiB to each of its standard output and error
//                       at each recognition ("wrote its outputs" once every byte was taken)
//   no-models           answers the load with "unavailable"
//   stall-load          never answers the load
//   stall               loads, then never answers a recognition (nor its stop)
//   die                 loads, then exits when asked to recognise
//   garbage             loads, then answers a recognition with a kind of message that does not exist
//   oversized           loads, then announces a 256 MiB answer, sends a little of it and stalls
//   slow-body           loads, then sends an answer's header and never its body
#include "Platform/TextRecognitionWire.h"

#include <QFile>
#include <QStringList>

#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>

namespace {

using namespace vellomark;

constexpr int kChannel = 3;

QString journalPath;

void note(const QByteArray& line)
{
    QFile journal(journalPath);
    if (journal.open(QIODevice::Append)) {
        journal.write(line + '\n');
    }
}

// Writes `size` bytes to `fd`; whether every byte was taken.
bool writeAll(int fd, qsizetype size)
{
    const QByteArray chunk(64 * 1024, 'x');
    for (qsizetype left = size; left > 0;) {
        const ssize_t n = ::write(fd, chunk.constData(), static_cast<size_t>(std::min(left, chunk.size())));
        if (n <= 0) {
            return false;
        }
        left -= n;
    }
    return true;
}

[[noreturn]] void stallForever()
{
    for (;;) {
        ::pause();
    }
}

bool answered(char kind, const QByteArray& body = {})
{
    return TextRecognitionWire::send(kChannel, kind, body) == TextRecognitionWire::Transfer::Done;
}

void sendRaw(const QByteArray& bytes)
{
    ::send(kChannel, bytes.constData(), static_cast<size_t>(bytes.size()), MSG_NOSIGNAL);
}

QByteArray header(char kind, quint32 size)
{
    QByteArray bytes(1 + sizeof size, '\0');
    bytes[0] = kind;
    std::memcpy(bytes.data() + 1, &size, sizeof size);
    return bytes;
}

} // namespace

int main(int argc, char* argv[])
{
    if (argc < 3) {
        return 2;
    }
    QFile scriptFile(QString::fromLocal8Bit(argv[1]));
    journalPath = QString::fromLocal8Bit(argv[2]);
    if (!scriptFile.open(QIODevice::ReadOnly)) {
        return 2;
    }
    const QStringList script =
        QString::fromUtf8(scriptFile.readLine()).trimmed().split(QLatin1Char(' '), Qt::SkipEmptyParts);
    const QString mode = script.value(0);
    note("started " + QByteArray::number(static_cast<qint64>(::getpid())));

    for (;;) {
        char kind = 0;
        QByteArray body;
        if (TextRecognitionWire::receive(kChannel, &kind, &body, TextRecognitionWire::kMaximumRequestSize) !=
            TextRecognitionWire::Transfer::Done) {
            note("end");
            if (mode == QLatin1String("linger")) {
                stallForever();
            }
            return 0;
        }
        if (kind == TextRecognitionWire::kLoad) {
            note("load");
            if (mode == QLatin1String("stall-load")) {
                stallForever();
            }
            answered(mode == QLatin1String("no-models") ? TextRecognitionWire::kUnavailable
                                                        : TextRecognitionWire::kDone);
            continue;
        }
        if (kind != TextRecognitionWire::kRecognize) {
            note("stop");
            continue;
        }
        note("recognize");
        if (mode == QLatin1String("noisy")) {
            constexpr qsizetype kNoise = 1024 * 1024;
            if (writeAll(STDOUT_FILENO, kNoise) && writeAll(STDERR_FILENO, kNoise)) {
                note("wrote its outputs");
            }
        }
        if (mode == QLatin1String("stall")) {
            stallForever();
        } else if (mode == QLatin1String("die")) {
            return 1;
        } else if (mode == QLatin1String("garbage")) {
            answered('?', "nonsense");
        } else if (mode == QLatin1String("oversized")) {
            sendRaw(header(TextRecognitionWire::kDone, 256u * 1024u * 1024u) + QByteArray(4096, 'x'));
            stallForever();
        } else if (mode == QLatin1String("slow-body")) {
            sendRaw(header(TextRecognitionWire::kDone, 64));
            stallForever();
        } else {
            RecognizedLine line;
            int left = 0;
            for (const QString& word : script.mid(1)) {
                line.words.push_back({word, 0.9, QRect(left, 0, 10 * static_cast<int>(word.size()), 20)});
                left += 10 * static_cast<int>(word.size()) + 5;
            }
            line.confidence = 0.9;
            line.box = QRect(0, 0, left, 20);
            answered(TextRecognitionWire::kDone, TextRecognitionWire::encodeLines({line}));
        }
    }
}
