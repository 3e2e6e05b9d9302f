#pragma once

// The catalogue of the drawing's header and dimension variables, declared once: the
// header record, its defaults, the database's getters and setters, the reactor's
// per-variable notifications, the undo records and the system-variable dictionary
// all expand these lists.
//
// Header variables, in the order the header record keeps them. The indexed ones
// (V rows) are numbered by their position among the V rows: that number is the
// variable's index in the name table, and its undo kind is the index plus 10.
//   V(Field, Name, Type, Undo, Form, Range, Default)
//   U(Name, Type, Form, Default): values without an index of their own, which no
//     per-variable setter changes.
// Field is the record's member; Name the variable's name, which names its getter
// current<Name>, its setter update<Name> and its reactor notifications. Undo is the
// form its old value takes in an undo record (QvSysVarUndoForm), Form its entry in the
// system-variable dictionary (QvSysVarForm; None: not reachable by name), Range the
// values the setter accepts, both ends included. A Default is evaluated by the
// defaults routine, where metric tells the measurement system.
//
// Dimension variables, in name-table order after the header variables:
//   D(Name, Text, Type, Form, Range, DxfCode, Default)
// Text is the name-table text (lower case), DxfCode the variable's DXF group code.

// The variables whose two per-variable notifications the database also offers as a
// pair of its own operations (notifyWillChange<Name>, notifyChanged<Name>).
#define QV_NOTIFIER_PAIR_VARIABLES(N) \
  N(PINSBASE) N(PLIMCHECK) N(PEXTMIN) N(PEXTMAX) N(PLIMMIN) N(PLIMMAX) N(UCSNAME) N(PUCSNAME) N(ENDCAPS) \
  N(JOINSTYLE) N(CEPSNTYPE) N(CEPSNID) N(PUCSORTHOVIEW) N(PUCSORGTOP) N(PUCSORGBOTTOM) N(PUCSORGLEFT) \
  N(PUCSORGRIGHT) N(PUCSORGFRONT) N(PUCSORGBACK)

// The variables that the implementation record can store without test, undo record or
// notification (store<Name>): S(Name, Type).
#define QV_RAW_STORE_VARIABLES(S) \
  S(PINSBASE, QvGePoint3d) S(PEXTMIN, QvGePoint3d) S(PEXTMAX, QvGePoint3d) S(PLIMMIN, QvGePoint2d) \
  S(PLIMMAX, QvGePoint2d) S(PUCSORGTOP, QvGePoint3d) S(PUCSORGBOTTOM, QvGePoint3d) S(PUCSORGLEFT, QvGePoint3d) \
  S(PUCSORGRIGHT, QvGePoint3d) S(PUCSORGFRONT, QvGePoint3d) S(PUCSORGBACK, QvGePoint3d) \
  S(HYPERLINKBASE, QvString) S(STYLESHEET, QvString) S(FINGERPRINTGUID, QvString) S(VERSIONGUID, QvString)

#define QV_ANY QvSysVarRange{}
#define QV_RANGE(minimum, maximum) (QvSysVarRange{true, minimum, maximum})
// The imperial default, then the metric one.
#define QV_UNITS(imperial, metricValue) (metric ? (metricValue) : (imperial))

#define QV_SAME_FIELD(V, Name, ...) V(Name, Name, __VA_ARGS__)

#define QV_HEADER_VARIABLES(V, U) \
  QV_SAME_FIELD(V, ANGBASE, double, Double, Angle, QV_ANY, 0.0) \
  QV_SAME_FIELD(V, ANGDIR, bool, Bool, Switch, QV_ANY, false) \
  QV_SAME_FIELD(V, INSBASE, QvGePoint3d, Point3d, None, QV_ANY, QvGePoint3d::originPoint) \
  QV_SAME_FIELD(V, EXTMIN, QvGePoint3d, Point3d, None, QV_ANY, QvGePoint3d(1e20, 1e20, 1e20)) \
  QV_SAME_FIELD(V, EXTMAX, QvGePoint3d, Point3d, None, QV_ANY, QvGePoint3d(-1e20, -1e20, -1e20)) \
  QV_SAME_FIELD(V, LIMMIN, QvGePoint2d, Point2d, None, QV_ANY, QvGePoint2d::originPoint) \
  QV_SAME_FIELD(V, LIMMAX, QvGePoint2d, Point2d, None, QV_ANY, QV_UNITS(QvGePoint2d(12, 9), QvGePoint2d(420, 297))) \
  QV_SAME_FIELD(V, ORTHOMODE, bool, Bool, Switch, QV_ANY, false) \
  QV_SAME_FIELD(V, REGENMODE, bool, Bool, Switch, QV_ANY, true) \
  QV_SAME_FIELD(V, FILLMODE, bool, Bool, Switch, QV_ANY, true) \
  QV_SAME_FIELD(V, QTEXTMODE, bool, Bool, Switch, QV_ANY, false) \
  QV_SAME_FIELD(V, MIRRTEXT, bool, Bool, Switch, QV_ANY, true) \
  QV_SAME_FIELD(V, LTSCALE, double, Double, Real, QV_ANY, 1.0) \
  QV_SAME_FIELD(V, ATTMODE, std::int16_t, Int16, Integer, QV_RANGE(0, 2), 1) \
  QV_SAME_FIELD(V, TEXTSIZE, double, Double, Real, QV_ANY, QV_UNITS(0.2, 2.5)) \
  QV_SAME_FIELD(V, TRACEWID, double, Double, Real, QV_ANY, QV_UNITS(0.05, 1.0)) \
  QV_SAME_FIELD(V, TEXTSTYLE, QvDbObjectId, Id, TextStyle, QV_ANY, QvDbObjectId()) \
  QV_SAME_FIELD(V, CLAYER, QvDbObjectId, Id, Layer, QV_ANY, QvDbObjectId()) \
  QV_SAME_FIELD(V, CELTYPE, QvDbObjectId, Id, Linetype, QV_ANY, QvDbObjectId()) \
  QV_SAME_FIELD(V, CECOLOR, QvCmColor, Color, Colour, QV_ANY, QvCmColor()) \
  QV_SAME_FIELD(V, CELTSCALE, double, Double, Real, QV_ANY, 1.0) \
  QV_SAME_FIELD(V, CHAMFERA, double, Double, Real, QV_ANY, QV_UNITS(0.5, 10.0)) \
  QV_SAME_FIELD(V, CHAMFERB, double, Double, Real, QV_ANY, QV_UNITS(0.5, 10.0)) \
  QV_SAME_FIELD(V, CHAMFERC, double, Double, Real, QV_ANY, QV_UNITS(1.0, 20.0)) \
  QV_SAME_FIELD(V, CHAMFERD, double, Double, Angle, QV_ANY, 0.0) \
  QV_SAME_FIELD(V, DISPSILH, bool, Bool, Switch, QV_ANY, false) \
  U(DIMSTYLE, QvDbObjectId, DimStyle, QvDbObjectId()) \
  QV_SAME_FIELD(V, DIMASO, bool, Bool, Flag, QV_ANY, true) \
  QV_SAME_FIELD(V, DIMSHO, bool, Bool, Flag, QV_ANY, true) \
  QV_SAME_FIELD(V, LUNITS, std::int16_t, Int16, Integer, QV_RANGE(1, 5), 2) \
  QV_SAME_FIELD(V, LUPREC, std::int16_t, Int16, Integer, QV_RANGE(0, 8), 4) \
  QV_SAME_FIELD(V, SKETCHINC, double, Double, Real, QV_ANY, QV_UNITS(0.1, 1.0)) \
  QV_SAME_FIELD(V, FILLETRAD, double, Double, Real, QV_ANY, QV_UNITS(0.5, 10.0)) \
  QV_SAME_FIELD(V, AUNITS, std::int16_t, Int16, Integer, QV_RANGE(0, 4), 0) \
  QV_SAME_FIELD(V, AUPREC, std::int16_t, Int16, Integer, QV_RANGE(0, 8), 0) \
  QV_SAME_FIELD(V, MENUNAME, QvString, String, None, QV_ANY, QvString(u".")) \
  QV_SAME_FIELD(V, ELEVATION, double, Double, None, QV_ANY, 0.0) \
  QV_SAME_FIELD(V, PELEVATION, double, Double, None, QV_ANY, 0.0) \
  QV_SAME_FIELD(V, THICKNESS, double, Double, Real, QV_ANY, 0.0) \
  QV_SAME_FIELD(V, LIMCHECK, bool, Bool, None, QV_ANY, false) \
  QV_SAME_FIELD(V, SKPOLY, bool, Bool, Switch, QV_ANY, false) \
  /* The creation and last-update stamps in universal time. */ \
  U(TDUCREATE, QvDbDate, Time, QvDbDate()) \
  U(TDUUPDATE, QvDbDate, Time, QvDbDate()) \
  /* Elapsed times: days and the milliseconds of the last day. */ \
  U(TDINDWG, QvDbDate, Time, QvDbDate()) \
  U(TDUSRTIMER, QvDbDate, Time, QvDbDate()) \
  QV_SAME_FIELD(V, USRTIMER, bool, Bool, None, QV_ANY, true) \
  QV_SAME_FIELD(V, PDMODE, std::int16_t, Int16, Integer, QV_RANGE(0, 100), 0) \
  QV_SAME_FIELD(V, PDSIZE, double, Double, Real, QV_ANY, 0.0) \
  QV_SAME_FIELD(V, PLINEWID, double, Double, Real, QV_ANY, 0.0) \
  QV_SAME_FIELD(V, SPLFRAME, bool, Bool, Switch, QV_ANY, false) \
  QV_SAME_FIELD(V, SPLINETYPE, std::int16_t, Int16, Integer, QV_RANGE(5, 6), 6) \
  QV_SAME_FIELD(V, SPLINESEGS, std::int16_t, Int16, Integer, QV_ANY, 8) \
  QV_SAME_FIELD(V, SURFTAB1, std::int16_t, Int16, Integer, QV_ANY, 6) \
  QV_SAME_FIELD(V, SURFTAB2, std::int16_t, Int16, Integer, QV_ANY, 6) \
  QV_SAME_FIELD(V, SURFTYPE, std::int16_t, Int16, Integer, QV_RANGE(5, 8), 6) \
  QV_SAME_FIELD(V, SURFU, std::int16_t, Int16, Integer, QV_ANY, 6) \
  QV_SAME_FIELD(V, SURFV, std::int16_t, Int16, Integer, QV_ANY, 6) \
  QV_SAME_FIELD(V, USERI1, std::int16_t, Int16, Integer, QV_ANY, 0) \
  QV_SAME_FIELD(V, USERI2, std::int16_t, Int16, Integer, QV_ANY, 0) \
  QV_SAME_FIELD(V, USERI3, std::int16_t, Int16, Integer, QV_ANY, 0) \
  QV_SAME_FIELD(V, USERI4, std::int16_t, Int16, Integer, QV_ANY, 0) \
  QV_SAME_FIELD(V, USERI5, std::int16_t, Int16, Integer, QV_ANY, 0) \
  QV_SAME_FIELD(V, USERR1, double, Double, Real, QV_ANY, 0.0) \
  QV_SAME_FIELD(V, USERR2, double, Double, Real, QV_ANY, 0.0) \
  QV_SAME_FIELD(V, USERR3, double, Double, Real, QV_ANY, 0.0) \
  QV_SAME_FIELD(V, USERR4, double, Double, Real, QV_ANY, 0.0) \
  QV_SAME_FIELD(V, USERR5, double, Double, Real, QV_ANY, 0.0) \
  QV_SAME_FIELD(V, WORLDVIEW, bool, Bool, Switch, QV_ANY, true) \
  QV_SAME_FIELD(V, SHADEDGE, std::int16_t, Int16, Integer, QV_RANGE(0, 3), 3) \
  QV_SAME_FIELD(V, SHADEDIF, std::int16_t, Int16, Integer, QV_RANGE(0, 100), 70) \
  QV_SAME_FIELD(V, TILEMODE, bool, Bool, Switch, QV_ANY, true) \
  QV_SAME_FIELD(V, MAXACTVP, std::int16_t, Int16, Integer, QV_RANGE(2, 64), 64) \
  QV_SAME_FIELD(V, PINSBASE, QvGePoint3d, Point3d, None, QV_ANY, QvGePoint3d::originPoint) \
  QV_SAME_FIELD(V, PLIMCHECK, bool, Bool, None, QV_ANY, false) \
  QV_SAME_FIELD(V, PEXTMIN, QvGePoint3d, Point3d, None, QV_ANY, QvGePoint3d(1e20, 1e20, 1e20)) \
  QV_SAME_FIELD(V, PEXTMAX, QvGePoint3d, Point3d, None, QV_ANY, QvGePoint3d(-1e20, -1e20, -1e20)) \
  QV_SAME_FIELD(V, PLIMMIN, QvGePoint2d, Point2d, None, QV_ANY, QvGePoint2d::originPoint) \
  QV_SAME_FIELD(V, PLIMMAX, QvGePoint2d, Point2d, None, QV_ANY, QV_UNITS(QvGePoint2d(12, 9), QvGePoint2d(420, 297))) \
  QV_SAME_FIELD(V, UCSNAME, QvDbObjectId, Id, None, QV_ANY, QvDbObjectId()) \
  QV_SAME_FIELD(V, PUCSNAME, QvDbObjectId, Id, None, QV_ANY, QvDbObjectId()) \
  QV_SAME_FIELD(V, UNITMODE, std::int16_t, Int16, Integer, QV_RANGE(0, 1), 0) \
  QV_SAME_FIELD(V, VISRETAIN, bool, Bool, Switch, QV_ANY, true) \
  QV_SAME_FIELD(V, PLINEGEN, bool, Bool, Switch, QV_ANY, false) \
  QV_SAME_FIELD(V, PSLTSCALE, bool, Bool, Switch, QV_ANY, true) \
  QV_SAME_FIELD(V, TREEDEPTH, std::int16_t, Int16, Integer, QV_ANY, 3020) \
  QV_SAME_FIELD(V, CMLSTYLE, QvDbObjectId, Id, MlineStyle, QV_ANY, QvDbObjectId()) \
  QV_SAME_FIELD(V, CMLJUST, std::int16_t, Int16, Integer, QV_RANGE(0, 2), 0) \
  QV_SAME_FIELD(V, CMLSCALE, double, Double, Real, QV_ANY, QV_UNITS(1.0, 20.0)) \
  QV_SAME_FIELD(V, PROXYGRAPHICS, std::int16_t, Int16, Integer, QV_RANGE(0, 1), 1) \
  QV_SAME_FIELD(V, MEASUREMENT, std::int32_t, Int8, Integer, QV_RANGE(0, 1), QV_UNITS(0, 1)) \
  QV_SAME_FIELD(V, CELWEIGHT, std::int32_t, Int32, Integer, QV_RANGE(-3, 211), -1) \
  QV_SAME_FIELD(V, ENDCAPS, std::int32_t, Int8, None, QV_RANGE(0, 3), 0) \
  QV_SAME_FIELD(V, JOINSTYLE, std::int32_t, Int8, None, QV_RANGE(0, 3), 0) \
  QV_SAME_FIELD(V, LWDISPLAY, bool, Bool, Flag, QV_ANY, false) \
  QV_SAME_FIELD(V, INSUNITS, std::int32_t, Int8, Integer, QV_RANGE(0, 20), QV_UNITS(1, 4)) \
  QV_SAME_FIELD(V, TSTACKALIGN, std::int16_t, Int16, Integer, QV_RANGE(0, 2), 1) \
  QV_SAME_FIELD(V, TSTACKSIZE, std::int16_t, Int16, Integer, QV_RANGE(25, 125), 70) \
  QV_SAME_FIELD(V, HYPERLINKBASE, QvString, String, Text, QV_ANY, QvString()) \
  QV_SAME_FIELD(V, STYLESHEET, QvString, String, None, QV_ANY, QvString()) \
  QV_SAME_FIELD(V, XEDIT, bool, Bool, Switch, QV_ANY, true) \
  /* Whole in its undo record, so that undo restores every value the setter takes. */ \
  QV_SAME_FIELD(V, CEPSNTYPE, std::int32_t, Int32, None, QV_ANY, 0) \
  QV_SAME_FIELD(V, CEPSNID, QvDbObjectId, Id, None, QV_ANY, QvDbObjectId()) \
  U(PSTYLEMODE, std::int8_t, PlotStyleMode, 1) \
  QV_SAME_FIELD(V, FINGERPRINTGUID, QvString, String, None, QV_ANY, databaseSystemServices()->newGuidText()) \
  QV_SAME_FIELD(V, VERSIONGUID, QvString, String, None, QV_ANY, QvString(u"{FAEB1C32-E019-11D5-929B-00C0DF256EC4}")) \
  QV_SAME_FIELD(V, EXTNAMES, bool, Bool, Switch, QV_ANY, true) \
  QV_SAME_FIELD(V, PSVPSCALE, double, Double, Real, QV_ANY, 0.0) \
  QV_SAME_FIELD(V, OLESTARTUP, bool, Bool, Switch, QV_ANY, false) \
  QV_SAME_FIELD(V, PELLIPSE, bool, Bool, Switch, QV_ANY, false) \
  QV_SAME_FIELD(V, ISOLINES, std::int16_t, Int16, Integer, QV_RANGE(0, 2047), 4) \
  QV_SAME_FIELD(V, TEXTQLTY, std::int16_t, Int16, Integer, QV_RANGE(0, 100), 50) \
  QV_SAME_FIELD(V, FACETRES, double, Double, Real, QV_RANGE(0.01, 10.0), 0.5) \
  U(UCSORG, QvGePoint3d, None, QvGePoint3d::originPoint) \
  U(UCSXDIR, QvGeVector3d, None, QvGeVector3d::xAxisVector) \
  U(UCSYDIR, QvGeVector3d, None, QvGeVector3d::yAxisVector) \
  QV_SAME_FIELD(V, PUCSBASE, QvDbObjectId, Id, Ucs, QV_ANY, QvDbObjectId()) \
  U(PUCSORG, QvGePoint3d, None, QvGePoint3d::originPoint) \
  U(PUCSXDIR, QvGeVector3d, None, QvGeVector3d::xAxisVector) \
  U(PUCSYDIR, QvGeVector3d, None, QvGeVector3d::yAxisVector) \
  QV_SAME_FIELD(V, PUCSORTHOVIEW, std::int16_t, Int16, None, QV_RANGE(0, 6), 0) \
  QV_SAME_FIELD(V, PUCSORGTOP, QvGePoint3d, Point3d, None, QV_ANY, QvGePoint3d::originPoint) \
  QV_SAME_FIELD(V, PUCSORGBOTTOM, QvGePoint3d, Point3d, None, QV_ANY, QvGePoint3d::originPoint) \
  QV_SAME_FIELD(V, PUCSORGLEFT, QvGePoint3d, Point3d, None, QV_ANY, QvGePoint3d::originPoint) \
  QV_SAME_FIELD(V, PUCSORGRIGHT, QvGePoint3d, Point3d, None, QV_ANY, QvGePoint3d::originPoint) \
  QV_SAME_FIELD(V, PUCSORGFRONT, QvGePoint3d, Point3d, None, QV_ANY, QvGePoint3d::originPoint) \
  QV_SAME_FIELD(V, PUCSORGBACK, QvGePoint3d, Point3d, None, QV_ANY, QvGePoint3d::originPoint) \
  QV_SAME_FIELD(V, UCSBASE, QvDbObjectId, Id, Ucs, QV_ANY, QvDbObjectId()) \
  QV_SAME_FIELD(V, UCSORTHOVIEW, std::int16_t, Int16, None, QV_RANGE(0, 6), 0) \
  QV_SAME_FIELD(V, UCSORGTOP, QvGePoint3d, Point3d, None, QV_ANY, QvGePoint3d::originPoint) \
  QV_SAME_FIELD(V, UCSORGBOTTOM, QvGePoint3d, Point3d, None, QV_ANY, QvGePoint3d::originPoint) \
  QV_SAME_FIELD(V, UCSORGLEFT, QvGePoint3d, Point3d, None, QV_ANY, QvGePoint3d::originPoint) \
  QV_SAME_FIELD(V, UCSORGRIGHT, QvGePoint3d, Point3d, None, QV_ANY, QvGePoint3d::originPoint) \
  QV_SAME_FIELD(V, UCSORGFRONT, QvGePoint3d, Point3d, None, QV_ANY, QvGePoint3d::originPoint) \
  QV_SAME_FIELD(V, UCSORGBACK, QvGePoint3d, Point3d, None, QV_ANY, QvGePoint3d::originPoint) \
  U(DWGCODEPAGE, std::int32_t, CodePage, 30) \
  QV_SAME_FIELD(V, DBCSTATE, std::int16_t, Int16, Integer, QV_RANGE(0, 1), 0) \
  QV_SAME_FIELD(V, INTERSECTIONCOLOR, std::int16_t, Int16, Integer, QV_RANGE(0, 257), 257) \
  QV_SAME_FIELD(V, INTERSECTIONDISPLAY, bool, Bool, Flag, QV_ANY, false) \
  QV_SAME_FIELD(V, HALOGAP, std::int16_t, Int16, Integer, QV_ANY, 0) \
  QV_SAME_FIELD(V, OBSCUREDCOLOR, std::int16_t, Int16, Integer, QV_RANGE(0, 257), 257) \
  QV_SAME_FIELD(V, OBSCUREDLTYPE, std::int16_t, Int16, Integer, QV_RANGE(0, 11), 0) \
  QV_SAME_FIELD(V, INDEXCTL, std::int16_t, Int16, Integer, QV_RANGE(0, 3), 0) \
  QV_SAME_FIELD(V, PROJECTNAME, QvString, String, Text, QV_ANY, QvString()) \
  QV_SAME_FIELD(V, SORTENTS, std::int16_t, Int16, Integer, QV_RANGE(0, 127), 127) \
  QV_SAME_FIELD(V, XCLIPFRAME, bool, Bool, Switch, QV_ANY, false) \
  QV_SAME_FIELD(V, DIMASSOC, std::int16_t, Int16, Integer, QV_RANGE(0, 2), 2) \
  QV_SAME_FIELD(V, HIDETEXT, bool, Bool, Flag, QV_ANY, true) \
  QV_SAME_FIELD(V, DRAWORDERCTL, std::int8_t, Int8, Byte, QV_RANGE(0, 3), 3) \
  QV_SAME_FIELD(V, HPINHERIT, bool, Bool, Switch, QV_ANY, false) \
  QV_SAME_FIELD(V, HPORIGIN, QvGePoint2d, Point2d, Point, QV_ANY, QvGePoint2d::originPoint) \
  QV_SAME_FIELD(V, SOLIDHIST, std::int8_t, Int8, Byte, QV_RANGE(0, 1), 1) \
  QV_SAME_FIELD(V, SHOWHIST, std::int8_t, Int8, Byte, QV_RANGE(0, 2), 1) \
  QV_SAME_FIELD(V, PSOLWIDTH, double, Double, Real, QV_RANGE(2.2250738585072014e-308, 1.7976931348623157e+308), QV_UNITS(0.25, 5.0)) \
  QV_SAME_FIELD(V, LOFTPARAM, std::int32_t, Int8, SmallInteger, QV_RANGE(0, 7), 7) \
  QV_SAME_FIELD(V, LOFTNORMALS, std::int32_t, Int16, Integer, QV_RANGE(0, 6), 1) \
  QV_SAME_FIELD(V, LOFTANG1, double, Double, Angle, QV_RANGE(0, 6.283185307179586), 1.5707963267948966) \
  QV_SAME_FIELD(V, LOFTANG2, double, Double, Angle, QV_RANGE(0, 6.283185307179586), 1.5707963267948966) \
  QV_SAME_FIELD(V, LOFTMAG1, double, Double, Real, QV_RANGE(0, 1e+100), 0.0) \
  QV_SAME_FIELD(V, LOFTMAG2, double, Double, Real, QV_RANGE(0, 1e+100), 0.0) \
  QV_SAME_FIELD(V, LATITUDE, double, Double, Angle, QV_RANGE(-90, 90), 37.795) \
  QV_SAME_FIELD(V, LONGITUDE, double, Double, Angle, QV_RANGE(-180, 180), -122.394) \
  QV_SAME_FIELD(V, NORTHDIRECTION, double, Double, Angle, QV_ANY, 0.0) \
  QV_SAME_FIELD(V, TIMEZONE, std::int32_t, Int32, Integer, QV_ANY, -8000) \
  QV_SAME_FIELD(V, LIGHTGLYPHDISPLAY, std::int8_t, Int8, Byte, QV_RANGE(0, 1), 1) \
  QV_SAME_FIELD(V, TILEMODELIGHTSYNCH, std::int8_t, Int8, Byte, QV_RANGE(0, 1), 1) \
  QV_SAME_FIELD(V, INTERFERECOLOR, QvCmColor, Color, Colour, QV_ANY, QvCmColor()) \
  QV_SAME_FIELD(V, INTERFEREOBJVS, QvDbObjectId, Id, VisualStyle, QV_ANY, QvDbObjectId()) \
  QV_SAME_FIELD(V, INTERFEREVPVS, QvDbObjectId, Id, VisualStyle, QV_ANY, QvDbObjectId()) \
  QV_SAME_FIELD(V, DRAGVS, QvDbObjectId, Id, VisualStyle, QV_ANY, QvDbObjectId()) \
  QV_SAME_FIELD(V, CSHADOW, std::int32_t, Int8, Integer, QV_RANGE(0, 3), 0) \
  QV_SAME_FIELD(V, SHADOWPLANELOCATION, double, Double, Real, QV_ANY, 0.0) \
  QV_SAME_FIELD(V, CAMERADISPLAY, bool, Bool, Switch, QV_ANY, false) \
  QV_SAME_FIELD(V, LENSLENGTH, double, Double, Real, QV_ANY, 50.0) \
  QV_SAME_FIELD(V, CAMERAHEIGHT, double, Double, Real, QV_ANY, 0.0) \
  QV_SAME_FIELD(V, STEPSPERSEC, double, Double, Real, QV_RANGE(1, 30), 2.0) \
  QV_SAME_FIELD(V, STEPSIZE, double, Double, Real, QV_RANGE(0.000001, 1000000), 6.0) \
  /* A member name cannot start with a digit. */ \
  V(DWFPREC3D, 3DDWFPREC, double, Double, Real, QV_RANGE(1, 6), 2.0) \
  QV_SAME_FIELD(V, PSOLHEIGHT, double, Double, Real, QV_ANY, QV_UNITS(4.0, 80.0)) \
  QV_SAME_FIELD(V, CMATERIAL, QvDbObjectId, Id, Material, QV_ANY, QvDbObjectId()) \
  QV_SAME_FIELD(V, DWFFRAME, std::int8_t, Int8, Byte, QV_RANGE(0, 2), 2) \
  QV_SAME_FIELD(V, DGNFRAME, std::int8_t, Int8, Byte, QV_RANGE(0, 2), 2) \
  QV_SAME_FIELD(V, REALWORLDSCALE, bool, Bool, Flag, QV_ANY, true)

#define QV_DIMENSION_VARIABLES(D) \
  D(DIMADEC, dimadec, std::int16_t, Integer, QV_RANGE(-1, 8), 179, 0) \
  D(DIMALT, dimalt, bool, Flag, QV_ANY, 170, false) \
  D(DIMALTD, dimaltd, std::int16_t, Integer, QV_ANY, 171, QV_UNITS(2, 3)) \
  D(DIMALTF, dimaltf, double, Real, QV_ANY, 143, QV_UNITS(25.4, 0.03937007874016)) \
  D(DIMALTRND, dimaltrnd, double, Real, QV_ANY, 148, 0.0) \
  D(DIMALTTD, dimalttd, std::int16_t, Integer, QV_RANGE(0, 8), 274, QV_UNITS(2, 3)) \
  D(DIMALTTZ, dimalttz, std::uint8_t, Byte, QV_RANGE(0, 15), 286, 0) \
  D(DIMALTU, dimaltu, std::int16_t, Integer, QV_RANGE(1, 8), 273, 2) \
  D(DIMALTZ, dimaltz, std::uint8_t, Byte, QV_RANGE(0, 15), 285, 0) \
  D(DIMAPOST, dimapost, QvString, Text, QV_ANY, 4, QvString()) \
  D(DIMASZ, dimasz, double, Real, QV_ANY, 41, QV_UNITS(0.18, 2.5)) \
  D(DIMATFIT, dimatfit, std::int16_t, Integer, QV_RANGE(0, 3), 289, 3) \
  D(DIMAUNIT, dimaunit, std::int16_t, Integer, QV_RANGE(0, 4), 275, 0) \
  D(DIMAZIN, dimazin, std::int16_t, Integer, QV_RANGE(0, 3), 79, 0) \
  D(DIMBLK, dimblk, QvDbObjectId, Arrowhead, QV_ANY, 342, QvDbObjectId()) \
  D(DIMBLK1, dimblk1, QvDbObjectId, Arrowhead, QV_ANY, 343, QvDbObjectId()) \
  D(DIMBLK2, dimblk2, QvDbObjectId, Arrowhead, QV_ANY, 344, QvDbObjectId()) \
  D(DIMCEN, dimcen, double, Real, QV_ANY, 141, QV_UNITS(0.09, 2.5)) \
  D(DIMCLRD, dimclrd, QvCmColor, Colour, QV_ANY, 176, QvCmColor(kColorByBlock)) \
  D(DIMCLRE, dimclre, QvCmColor, Colour, QV_ANY, 177, QvCmColor(kColorByBlock)) \
  D(DIMCLRT, dimclrt, QvCmColor, Colour, QV_ANY, 178, QvCmColor(kColorByBlock)) \
  D(DIMDEC, dimdec, std::int16_t, Integer, QV_RANGE(0, 8), 271, QV_UNITS(4, 2)) \
  D(DIMDLE, dimdle, double, Real, QV_ANY, 46, 0.0) \
  D(DIMDLI, dimdli, double, Real, QV_ANY, 43, QV_UNITS(0.38, 3.75)) \
  /* A character code. */ \
  D(DIMDSEP, dimdsep, std::int16_t, Separator, QV_ANY, 278, QV_UNITS(u'.', u',')) \
  D(DIMEXE, dimexe, double, Real, QV_ANY, 44, QV_UNITS(0.18, 1.25)) \
  D(DIMEXO, dimexo, double, Real, QV_ANY, 42, QV_UNITS(0.0625, 0.625)) \
  D(DIMFRAC, dimfrac, std::int16_t, Integer, QV_RANGE(0, 2), 276, 0) \
  D(DIMGAP, dimgap, double, Real, QV_ANY, 147, QV_UNITS(0.09, 0.625)) \
  D(DIMJUST, dimjust, std::int16_t, Integer, QV_RANGE(0, 4), 280, 0) \
  D(DIMLDRBLK, dimldrblk, QvDbObjectId, Arrowhead, QV_ANY, 341, QvDbObjectId()) \
  D(DIMLFAC, dimlfac, double, Real, QV_ANY, 144, 1.0) \
  D(DIMLIM, dimlim, bool, Flag, QV_ANY, 72, false) \
  D(DIMLUNIT, dimlunit, std::int16_t, Integer, QV_RANGE(1, 6), 277, 2) \
  /* Lineweights, limited to what their 16-bit dictionary and undo forms hold. */ \
  D(DIMLWD, dimlwd, std::int32_t, Integer, QV_RANGE(-32768, 32767), 371, -2) \
  D(DIMLWE, dimlwe, std::int32_t, Integer, QV_RANGE(-32768, 32767), 372, -2) \
  D(DIMPOST, dimpost, QvString, Text, QV_ANY, 3, QvString()) \
  D(DIMRND, dimrnd, double, Real, QV_ANY, 45, 0.0) \
  D(DIMSAH, dimsah, bool, Flag, QV_ANY, 173, false) \
  D(DIMSCALE, dimscale, double, Real, QV_ANY, 40, 1.0) \
  D(DIMSD1, dimsd1, bool, Flag, QV_ANY, 281, false) \
  D(DIMSD2, dimsd2, bool, Flag, QV_ANY, 282, false) \
  D(DIMSE1, dimse1, bool, Flag, QV_ANY, 75, false) \
  D(DIMSE2, dimse2, bool, Flag, QV_ANY, 76, false) \
  D(DIMSOXD, dimsoxd, bool, Flag, QV_ANY, 175, false) \
  D(DIMTAD, dimtad, std::int16_t, Integer, QV_RANGE(0, 3), 77, QV_UNITS(0, 1)) \
  D(DIMTDEC, dimtdec, std::int16_t, Integer, QV_RANGE(0, 8), 272, QV_UNITS(4, 2)) \
  D(DIMTFAC, dimtfac, double, Real, QV_ANY, 146, 1.0) \
  D(DIMTIH, dimtih, bool, Flag, QV_ANY, 73, QV_UNITS(true, false)) \
  D(DIMTIX, dimtix, bool, Flag, QV_ANY, 174, false) \
  D(DIMTM, dimtm, double, Real, QV_ANY, 48, 0.0) \
  D(DIMTMOVE, dimtmove, std::int16_t, Integer, QV_RANGE(0, 2), 279, 0) \
  D(DIMTOFL, dimtofl, bool, Flag, QV_ANY, 172, QV_UNITS(false, true)) \
  D(DIMTOH, dimtoh, bool, Flag, QV_ANY, 74, QV_UNITS(true, false)) \
  D(DIMTOL, dimtol, bool, Flag, QV_ANY, 71, false) \
  D(DIMTOLJ, dimtolj, std::uint8_t, Byte, QV_RANGE(0, 2), 283, QV_UNITS(1, 0)) \
  D(DIMTP, dimtp, double, Real, QV_ANY, 47, 0.0) \
  D(DIMTSZ, dimtsz, double, Real, QV_ANY, 142, 0.0) \
  D(DIMTVP, dimtvp, double, Real, QV_ANY, 145, 0.0) \
  D(DIMTXSTY, dimtxsty, QvDbObjectId, TextStyle, QV_ANY, 340, QvDbObjectId()) \
  D(DIMTXT, dimtxt, double, Real, QV_ANY, 140, QV_UNITS(0.18, 2.5)) \
  D(DIMTZIN, dimtzin, std::uint8_t, Byte, QV_RANGE(0, 15), 284, QV_UNITS(0, 8)) \
  D(DIMUPT, dimupt, bool, Flag, QV_ANY, 288, false) \
  D(DIMZIN, dimzin, std::uint8_t, Byte, QV_RANGE(0, 15), 78, QV_UNITS(0, 8)) \
  D(DIMFXL, dimfxl, double, Real, QV_ANY, 49, 1.0) \
  D(DIMFXLON, dimfxlon, bool, Flag, QV_ANY, 290, false) \
  /* Radians. */ \
  D(DIMJOGANG, dimjogang, double, Angle, QV_RANGE(0.08726646259971647, 1.5707963267948966), 50, 0.7853981633974483) \
  D(DIMTFILL, dimtfill, std::int16_t, Integer, QV_RANGE(0, 2), 69, 0) \
  D(DIMTFILLCLR, dimtfillclr, QvCmColor, Colour, QV_ANY, 70, QvCmColor(kColorByBlock)) \
  D(DIMARCSYM, dimarcsym, std::int16_t, Integer, QV_RANGE(0, 2), 90, 0) \
  D(DIMLTYPE, dimltype, QvDbObjectId, Linetype, QV_ANY, 345, QvDbObjectId()) \
  D(DIMLTEX1, dimltex1, QvDbObjectId, Linetype, QV_ANY, 346, QvDbObjectId()) \
  D(DIMLTEX2, dimltex2, QvDbObjectId, Linetype, QV_ANY, 347, QvDbObjectId())
