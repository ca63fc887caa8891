#include "marc/MarcWriter.h"

#include "db/Gbk.h"
#include "marc/MarcRecords.h"

namespace shelvar::marc {

QByteArray isoRecord(const QList<MarcField>& fields, bool utf8)
{
    QByteArray directory, data;
    for (const MarcField& f : fields) {
        const QByteArray bytes = (utf8 ? f.data.toUtf8() : gbk::encode(f.data)) + '\x1E';
        directory += f.tag.toLatin1().left(3).rightJustified(3, '0') + QByteArray::number(bytes.size()).rightJustified(4, '0') +
                     QByteArray::number(data.size()).rightJustified(5, '0');
        data += bytes;
    }
    directory += '\x1E';
    const qsizetype base = 24 + directory.size();
    const qsizetype length = base + data.size() + 1;
    const QByteArray leader = QByteArray::number(length).rightJustified(5, '0') + "nam " + (utf8 ? "a" : " ") + "22" +
                              QByteArray::number(base).rightJustified(5, '0') + "   4500";
    return leader + directory + data + '\x1D';
}

} // namespace shelvar::marc
