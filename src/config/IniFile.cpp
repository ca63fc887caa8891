/*
 * Edits an INI file while keeping its lines, comments, encoding, byte-order mark and newline
 * style. load reads the whole file into lines_, decoding GBK or UTF-8 as detected; lookups scan
 * those lines for a section header, then for a key up to the next header. setValue edits or
 * inserts a line and records each write in written_. save writes the file atomically, rereads it
 * and checks every recorded write before clearing the record.
 */
#include "config/IniFile.h"

#include "db/Gbk.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

namespace shelvar {

namespace {

bool isSectionLine(const QString& line, QString* name = nullptr)
{
    const QString t = line.trimmed();
    // Trimmed, a header starts with '[' and has a ']' somewhere; the name is the trimmed text
    // before the first ']', so "[ db ] x" names db.
    if (!t.startsWith(u'[') || !t.contains(u']'))
        return false;
    if (name)
        *name = t.mid(1, t.indexOf(u']') - 1).trimmed();
    return true;
}

} // namespace

IniFile::IniFile(QString path) : path_(std::move(path))
{
    load();
}

bool IniFile::exists() const
{
    return QFileInfo::exists(path_);
}

bool IniFile::load()
{
    lines_.clear();
    written_.clear();
    error_.clear();
    unreadable_ = false;
    QFile file(path_);
    // A missing file is not an error: it loads empty and save creates it.
    if (!file.exists())
        return true;
    if (!file.open(QIODevice::ReadOnly)) {
        error_ = file.errorString();
        unreadable_ = true;
        // unreadable_ later stops save from overwriting the file.
        return false;
    }
    const QByteArray bytes = file.readAll();
    bom_ = bytes.startsWith("\xEF\xBB\xBF");
    // decodeAuto reports in gbk_ which decoding it used, and save encodes back the same way.
    const QString text = gbk::decodeAuto(bytes, &gbk_);
    // CRLF is kept when the file has any CRLF or no newline at all; only a file with bare LF lines
    // is written back with LF.
    newline_ = text.contains(QLatin1String("\r\n")) || !text.contains(u'\n') ? QStringLiteral("\r\n")
                                                                                : QStringLiteral("\n");
    QString body = text;
    body.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    lines_ = body.split(u'\n');
    // A final newline leaves an empty last element; dropping it keeps save, which appends a
    // newline, from adding a blank line each time.
    if (!lines_.isEmpty() && lines_.last().isEmpty())
        lines_.removeLast();
    return true;
}

int IniFile::findSection(const QString& section) const
{
    QString name;
    for (int i = 0; i < lines_.size(); ++i)
        if (isSectionLine(lines_[i], &name) && name.compare(section, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

int IniFile::findKey(int sectionLine, const QString& key) const
{
    for (int i = sectionLine + 1; i < lines_.size(); ++i) {
        const QString& line = lines_[i];
        // The scan stops at the next header, so a key is found only in its own section.
        if (isSectionLine(line))
            break;
        const int eq = line.indexOf(u'=');
        // Lines without '=', with '=' first, or commented with ';' are skipped.
        if (eq <= 0 || line.trimmed().startsWith(u';'))
            continue;
        if (line.left(eq).trimmed().compare(key, Qt::CaseInsensitive) == 0)
            return i;
    }
    return -1;
}

bool IniFile::contains(const QString& section, const QString& key) const
{
    const int s = findSection(section);
    return s >= 0 && findKey(s, key) >= 0;
}

QList<std::pair<QString, QString>> IniFile::entries(const QString& section) const
{
    QList<std::pair<QString, QString>> out;
    const int s = findSection(section);
    // The s >= 0 test makes a missing section give an empty list.
    for (int i = s + 1; s >= 0 && i < lines_.size() && !isSectionLine(lines_[i]); ++i) {
        const QString& line = lines_[i];
        const int eq = line.indexOf(u'=');
        if (eq > 0 && !line.trimmed().startsWith(u';'))
            out.append({line.left(eq).trimmed(), line.mid(eq + 1).trimmed()});
    }
    return out;
}

QString IniFile::value(const QString& section, const QString& key, const QString& fallback) const
{
    const int s = findSection(section);
    if (s < 0)
        return fallback;
    const int k = findKey(s, key);
    if (k < 0)
        return fallback;
    const QString& line = lines_[k];
    // The value is everything after the first '=', trimmed, so later '=' signs stay in it.
    return line.mid(line.indexOf(u'=') + 1).trimmed();
}

void IniFile::setValue(const QString& section, const QString& key, const QString& value)
{
    int s = findSection(section);
    if (s < 0) {
        // A new section is appended at the end of the file.
        lines_ << QStringLiteral("[%1]").arg(section);
        s = int(lines_.size()) - 1;
    }
    // Every write is recorded, whether it edits or inserts, so save can check it after reading the
    // file back.
    written_.append({section, key, value});
    const QString line = key + u'=' + value;
    const int k = findKey(s, key);
    if (k >= 0) {
        const QString& old = lines_[k];
        lines_[k] = old.left(old.indexOf(u'=')).trimmed() + u'=' + value; // keep the key's spelling
        return;
    }
    // With a header at 0, keys at 1 and 2, a blank line at 3 and the next header at 4, insertAt
    // walks to 4 and then back to 3, so the new key follows the last key and the blank stays
    // before the next header.
    int insertAt = s + 1;
    while (insertAt < lines_.size() && !isSectionLine(lines_[insertAt]))
        ++insertAt;
    // After the section's last non-blank line.
    while (insertAt > s + 1 && lines_[insertAt - 1].trimmed().isEmpty())
        --insertAt;
    lines_.insert(insertAt, line);
}

bool IniFile::save()
{
    if (unreadable_) {
        // Writing now would replace a file we never saw with the few keys set since.
        return false;
    }
    // Lines are joined with the file's own newline style and the text ends with one.
    const QString text = lines_.join(newline_) + newline_;
    QByteArray bytes = gbk_ ? gbk::encode(text) : text.toUtf8();
    // A byte-order mark is written back only for UTF-8 output that had one.
    if (bom_ && !gbk_)
        bytes.prepend("\xEF\xBB\xBF");
    QSaveFile file(path_);
    // QSaveFile replaces the target only on commit, so a failed write leaves the old file in
    // place.
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit()) {
        error_ = file.errorString();
        return false;
    }
    // Only what another reader of the file would find counts as saved.
    const IniFile back(path_);
    for (const Written& w : std::as_const(written_)) {
        const QString found = back.value(w.section, w.key, {});
        // The written value is compared trimmed, since value() trims; a key missing after the
        // reread fails as well.
        if (!back.contains(w.section, w.key) || found != w.value.trimmed()) {
            error_ = QStringLiteral("写入后读回 [%1] %2 = \"%3\",应为 \"%4\"")
                         .arg(w.section, w.key, found, w.value.trimmed());
            return false;
        }
    }
    // The record is cleared only when every write was found, so after a failed check the next save
    // checks them again.
    written_.clear();
    return true;
}

} // namespace shelvar
