#pragma once

#include <QComboBox>
#include <QDialog>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace shelvar::bench {

// The login window's shape without Shelvar, the start-up baselines: a title,
// a combo box, a password box and two buttons in the same layout and size.
inline void buildBareLoginWindow(QDialog& window)
{
    auto* title = new QLabel(QStringLiteral("图书管理系统"), &window);
    auto* names = new QComboBox(&window);
    names->setEditable(true);
    names->addItem(QStringLiteral("超级管理员"));
    auto* password = new QLineEdit(&window);
    password->setEchoMode(QLineEdit::Password);
    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("用户名(&U):"), names);
    form->addRow(QStringLiteral("密  码(&P):"), password);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(new QPushButton(QStringLiteral("确定"), &window));
    buttons->addWidget(new QPushButton(QStringLiteral("取消"), &window));
    auto* layout = new QVBoxLayout(&window);
    layout->addWidget(title);
    layout->addLayout(form);
    layout->addLayout(buttons);
    window.setFixedSize(360, 220);
}

} // namespace shelvar::bench
