#include "marc/MarcWriter.h"

#include "db/Gbk.h"
#include "marc/MarcRecords.h"

namespace shelvar::marc {

QByteArray isoRecord(const QList<MarcField>& fields, bool utf8)
{
    QList<std::pair<QString, QByteArray>> bytes;
    for (const MarcField& f : fields)
        bytes.append({f.tag, utf8 ? f.data.toUtf8() : gbk::encode(f.data)});
    return isoRecordOfBytes(bytes, utf8 ? 'a' : ' ');
}

QByteArray isoRecordOfBytes(const QList<std::pair<QString, QByteArray>>& fields, char coding)
{
    QByteArray directory, data;
    for (const auto& [tag, text] : fields) {
        const QByteArray bytes = text + '\x1E';
        directory += tag.toLatin1().left(3).rightJustified(3, '0') + QByteArray::number(bytes.size()).rightJustified(4, '0') +
                     QByteArray::number(data.size()).rightJustified(5, '0');
        data += bytes;
    }
    directory += '\x1E';
    const qsizetype base = 24 + directory.size();
    const qsizetype length = base + data.size() + 1;
    const QByteArray leader = QByteArray::number(length).rightJustified(5, '0') + "nam " + coding + "22" +
                              QByteArray::number(base).rightJustified(5, '0') + "   4500";
    return leader + directory + data + '\x1D';
}

} // namespace shelvar::marc
