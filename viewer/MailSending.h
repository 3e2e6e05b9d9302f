#pragma once
#include <QString>
#include <QStringList>

// Opens a new message with the subject, the note text and the files attached in the
// desktop's mail program, through xdg-email (package xdg-utils), where the user
// addresses and sends it. 0 when the mail program took the message; otherwise a message
// box says why and the result is non-zero: "Send Mail Error" when xdg-email is missing,
// the failed-to-send message when it fails.
int sendMailWithMapi(const QString& subject, const QString& note, const QStringList& attachments);
