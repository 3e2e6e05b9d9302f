#pragma once
#include <QString>
#include <QStringList>

// Opens a new message with the subject, the note text (each left out when empty) and the files attached in the
// desktop's mail program, through xdg-email (package xdg-utils), where the user
// addresses and sends it. The call does not wait for the mail program: 0 once it runs,
// and should it end with a failure later, a message box gives the reason (its exit
// status). "Send Mail Error" when xdg-email is missing and the failed-to-send message
// when it cannot start give a non-zero result.
int sendMailWithMapi(const QString& subject, const QString& note, const QStringList& attachments);
