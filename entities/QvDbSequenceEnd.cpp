#include "entities/QvDbSequenceEnd.h"

QV_DEFINE_MEMBERS_WITH(QvDbSequenceEnd, QvDbEntity, u"AcDbSequenceEnd", &QvDbSequenceEnd::createInstance,
                       (QvClassFilingData{19, 0, 0, u"SEQEND", kStandardClassApplicationName}))
QV_DEFINE_DB_FACTORY(QvDbSequenceEnd, QvDbSequenceEndImpl)
