#include "widgets/Prompt.h"

#include <QApplication>
#include <QFileDialog>
#include <QInputDialog>
#include <QLineEdit>
#include <QMessageBox>

namespace shelvar {

namespace {

Prompt::Responder* g_responder = nullptr;

QString titleOr(const QString& title)
{
    return title.isEmpty() ? QApplication::applicationDisplayName() : title;
}

void show(QWidget* parent, Prompt::Kind kind, const QString& text, const QString& title)
{
    if (g_responder) {
        g_responder->message(kind, text, title);
        return;
    }
    switch (kind) {
    case Prompt::Kind::Information:
        QMessageBox::information(parent, titleOr(title), text);
        break;
    case Prompt::Kind::Warning:
        QMessageBox::warning(parent, titleOr(title), text);
        break;
    case Prompt::Kind::Error:
        QMessageBox::critical(parent, titleOr(title), text);
        break;
    }
}

std::optional<QString> askLine(QWidget* parent, const QString& title, const QString& label,
                               const QString& initial, bool password)
{
    if (g_responder)
        return g_responder->text(title, label, initial, password);
    bool ok = false;
    const QString value = QInputDialog::getText(parent, titleOr(title), label,
                                                password ? QLineEdit::Password : QLineEdit::Normal, initial, &ok);
    if (!ok)
        return std::nullopt;
    return value;
}

std::optional<QString> nonEmpty(const QString& s)
{
    if (s.isEmpty())
        return std::nullopt;
    return s;
}

} // namespace

void Prompt::info(QWidget* parent, const QString& text, const QString& title)
{
    show(parent, Kind::Information, text, title);
}

void Prompt::warn(QWidget* parent, const QString& text, const QString& title)
{
    show(parent, Kind::Warning, text, title);
}

void Prompt::error(QWidget* parent, const QString& text, const QString& title)
{
    show(parent, Kind::Error, text, title);
}

bool Prompt::ask(QWidget* parent, const QString& text, const QString& title)
{
    if (g_responder)
        return g_responder->question(text, title);
    return QMessageBox::question(parent, titleOr(title), text, QMessageBox::Yes | QMessageBox::No, QMessageBox::No)
        == QMessageBox::Yes;
}

std::optional<QString> Prompt::askText(QWidget* parent, const QString& title, const QString& label,
                                       const QString& initial)
{
    return askLine(parent, title, label, initial, false);
}

std::optional<QString> Prompt::askPassword(QWidget* parent, const QString& title, const QString& label,
                                           const QString& initial)
{
    return askLine(parent, title, label, initial, true);
}

std::optional<QString> Prompt::openFile(QWidget* parent, const QString& title, const QString& filter)
{
    if (g_responder)
        return g_responder->openFile(title, filter);
    return nonEmpty(QFileDialog::getOpenFileName(parent, title, QString(), filter));
}

std::optional<QString> Prompt::saveFile(QWidget* parent, const QString& title, const QString& suggested,
                                        const QString& filter)
{
    if (g_responder)
        return g_responder->saveFile(title, suggested, filter);
    return nonEmpty(QFileDialog::getSaveFileName(parent, title, suggested, filter));
}

std::optional<QString> Prompt::folder(QWidget* parent, const QString& title)
{
    if (g_responder)
        return g_responder->folder(title);
    return nonEmpty(QFileDialog::getExistingDirectory(parent, title));
}

Prompt::Responder* Prompt::setResponder(Responder* responder)
{
    Prompt::Responder* previous = g_responder;
    g_responder = responder;
    return previous;
}

} // namespace shelvar
