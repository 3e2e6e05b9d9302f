#pragma once
#include "database/ids/QvDbObjectId.h"
#include "runtime/QvString.h"

class QvDbDatabase;

// An object as messages name it: its class name and its handle in parentheses.
QvString objectDescription(const QvDbObjectId& id);
// Hands a warning to the database's host services, or to the system services of the
// running toolkit when there are none (or no database).
void warnHost(const QvDbDatabase* database, const QvString& text);
// The warning "code text: object" (the object left out for the null id).
void warnHostForCode(const QvDbDatabase* database, int code, const QvDbObjectId& id);
// The warning "object: text" (the text alone for the null id).
void warnHostAboutObject(const QvDbDatabase* database, const QvDbObjectId& id, const QvString& text);
