/*
 * Finds one integer in a serialized settings list by walking it from the front. Entries vary in
 * length and there is no index, so each one before the wanted entry must be stepped over exactly,
 * or the next would be read from the wrong place. Reader is the cursor for this: a read that would
 * pass the end gives nothing and leaves the position alone, and the lookup then gives up.
 */
#include "Platform/XSettings.h"

#include <QtEndian>

namespace vellomark {
namespace {

enum SettingType : quint8 { Integer = 0, String = 1, Color = 2 };

// Reads the list front to back; every read checks that the bytes are there.
class Reader {
public:
    Reader(const QByteArray& data, bool bigEndian) : data_(data), bigEndian_(bigEndian) {}

    bool skip(qsizetype count)
    {
        // Compared with the bytes left, not by adding to the position, so a huge count cannot
        // overflow the sum.
        if (count < 0 || count > data_.size() - position_) {
            return false;
        }
        position_ += count;
        return true;
    }
    std::optional<quint8> card8()
    {
        if (position_ >= data_.size()) {
            return std::nullopt;
        }
        return static_cast<quint8>(data_[position_++]);
    }
    // An unsigned number of the settings' byte order.
    template <typename Number> std::optional<Number> card()
    {
        if (data_.size() - position_ < static_cast<qsizetype>(sizeof(Number))) {
            return std::nullopt;
        }
        // The position need not be aligned for the number's type; Qt's conversions from a byte
        // pointer allow for that.
        const uchar* at = reinterpret_cast<const uchar*>(data_.constData()) + position_;
        position_ += sizeof(Number);
        return bigEndian_ ? qFromBigEndian<Number>(at) : qFromLittleEndian<Number>(at);
    }
    std::optional<quint16> card16() { return card<quint16>(); }
    std::optional<quint32> card32() { return card<quint32>(); }
    std::optional<QByteArrayView> bytes(qsizetype count)
    {
        if (count < 0 || count > data_.size() - position_) {
            return std::nullopt;
        }
        const QByteArrayView view(data_.constData() + position_, count);
        position_ += count;
        return view;
    }

private:
    // Held by reference, and bytes() returns views into it, so the array must outlive both the
    // reader and those views.
    const QByteArray& data_;
    bool bigEndian_;
    qsizetype position_ = 0;
};

qsizetype padding(qsizetype length)
{
    // Fills up to a multiple of four: length 5 gives 4 - 1 = 3. Length 8 gives 4 - 0 = 4, which
    // the outer remainder turns into 0.
    return (4 - length % 4) % 4;
}

} // namespace

std::optional<qint32> xsettingsInteger(const QByteArray& settings, QByteArrayView name)
{
    if (settings.isEmpty()) {
        return std::nullopt;
    }
    const char order = settings[0];
    if (order != 0 && order != 1) {
        return std::nullopt;
    }
    Reader reader(settings, order == 1);
    // The byte order with three unused bytes, and the serial.
    if (!reader.skip(4) || !reader.card32()) {
        return std::nullopt;
    }
    const std::optional<quint32> count = reader.card32();
    if (!count) {
        return std::nullopt;
    }
    // The count is the manager's word; the loop ends with the data whatever it says.
    for (quint32 i = 0; i < *count; ++i) {
        const std::optional<quint8> type = reader.card8();
        // A failed read leaves this and the name empty, so the one test on settingName also covers
        // the type, which is dereferenced only after it.
        const std::optional<quint16> nameLength = type && reader.skip(1) ? reader.card16() : std::nullopt;
        const std::optional<QByteArrayView> settingName =
            nameLength ? reader.bytes(*nameLength) : std::nullopt;
        if (!settingName || !reader.skip(padding(*nameLength)) || !reader.card32()) {
            return std::nullopt;
        }
        switch (*type) {
        case Integer: {
            const std::optional<quint32> value = reader.card32();
            if (!value) {
                return std::nullopt;
            }
            if (*settingName == name) {
                // The bits are reinterpreted as signed: 0xFFFFFFFF comes out as -1.
                return static_cast<qint32>(*value);
            }
            break;
        }
        case String: {
            const std::optional<quint32> length = reader.card32();
            // Checked against the whole list before the cast, so the length fits a signed size;
            // skip() then holds it to the bytes left.
            if (!length || *length > static_cast<quint32>(settings.size()) ||
                !reader.skip(static_cast<qsizetype>(*length)) ||
                !reader.skip(padding(static_cast<qsizetype>(*length)))) {
                return std::nullopt;
            }
            break;
        }
        case Color:
            // Four 16-bit channels, already a multiple of four, so no padding follows.
            if (!reader.skip(8)) {
                return std::nullopt;
            }
            break;
        default:
            // The length of an unknown type's value is unknown too, so the next entry cannot be
            // found.
            return std::nullopt;
        }
    }
    return std::nullopt;
}

} // namespace vellomark
