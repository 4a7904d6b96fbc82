// The calls a plug-in module makes of the host, under the names and with the
// result codes the plug-in uses. They act on the session that is running
// (one per process); with none running they answer RTERROR (or nothing).
// The program exports these symbols so that a module loaded at run time
// finds them.
#pragma once

#include <cstddef>

#include "host/app/resbuf.h"
#include "host/core/result.h"
#include "host/db/object.h"

namespace host {
class Session;
class CommandStack;
// Makes session the one the calls act on (null: none).
void bindFacade(Session *session);
Session *facadeSession();
} // namespace host

typedef double ads_point[3];
typedef double ads_real;

// Entity names and object ids, one for the other. NullId for a null one.
host::Es acdbGetAdsName(ads_name &name, host::ObjectId id);
host::Es acdbGetObjectId(host::ObjectId &id, const ads_name name);

// The command stack (acedRegCmds in the platform's headers).
host::CommandStack *acedRegCmds();

extern "C" {

// Command-line output.
int acutPrintf(const char *format, ...) __attribute__((format(printf, 1, 2)));
int acedPrompt(const char *text);

// LISP-style functions.
int acedDefun(const char *name, int code);
int acedUndef(const char *name, int code);
int acedRegFunc(int (*fn)(), int code);
int acedGetFunCode();
int acedRetInt(int value);
int acedRetReal(ads_real value);
int acedRetStr(const char *text);
int acedRetNil();
int acedRetVoid();
int acedSetFunHelp(const char *name, const char *helpFile, const char *topic, int command);

// Input through the current document's editor.
int acedInitGet(int bits, const char *keywords);
int acedGetPoint(const ads_point base, const char *prompt, ads_point result);
int acedGetCorner(const ads_point base, const char *prompt, ads_point result);
int acedGetDist(const ads_point base, const char *prompt, ads_real *result);
int acedGetAngle(const ads_point base, const char *prompt, ads_real *result);
int acedGetReal(const char *prompt, ads_real *result);
int acedGetInt(const char *prompt, int *result);
// The text goes into result (size bytes, ended by a NUL); RTERROR when it
// does not fit.
int acedGetString(int allowSpaces, const char *prompt, char *result, size_t size);
int acedGetKword(const char *prompt, char *result, size_t size);
int acedGetInput(char *result, size_t size);

// Application services.
int acrxRegisterService(const char *name);
int acrxServiceIsRegistered(const char *name);
int acrxUnregisterService(const char *name);
int acrxUnlockApplication(void *appPacket);
int acrxRegisterAppMDIAware(void *appPacket);
// Registers the module as working with one document only (facadeapp.cpp).
int acrxRegisterAppNotMDIAware(void *appPacket);
// Reports a module's failure on the command line (facadeapp.cpp).
int acdbFail(const char *message);
// A module named by text is loaded only when it already is (RTNORM); the
// host never loads a module whose name came from a data file.
int acrxLoadModule(const char *name, int printIt);

// Files, units, progress.
int acedFindFile(const char *name, char *result, size_t size);
int acutCvUnit(ads_real value, const char *from, const char *to, ads_real *result);
int acedSetStatusBarProgressMeter(const char *label, int minimum, int maximum);
int acedSetStatusBarProgressMeterPos(int position);
void acedRestoreStatusBar();
// Runs a host command from inside a command: tokens[0] names it, the rest
// are its answers as a script types them ("#N" passes entity N).
int acedCommandS(const char *const *tokens, int count);

// System variables of the current drawing. A string value is malloc'ed for
// the caller. RTERROR for an unknown name, RTREJ for a read-only variable or
// a value of the wrong kind. Integers come back as RTSHORT when they fit in
// 16 bits, else RTLONG.
int acedGetVar(const char *name, resbuf *result);
int acedSetVar(const char *name, const resbuf *value);

// Group-code lists of the current drawing's entities (the host's entget
// form as result buffers: points as one node under 10, 11 ..., references as
// names under -1, 330, 340 ...). Lists given back are the caller's to
// release with acutRelRb. RTERROR when refused.
int acdbEntMake(const resbuf *list);
resbuf *acdbEntGet(const ads_name name);
int acdbEntMod(const resbuf *list);
// Erases the entity, or restores it when it is erased.
int acdbEntDel(const ads_name name);
// The list with the extended data of the applications named in apps (a
// list of strings, patterns allowed: "*" keeps all).
resbuf *acdbEntGetX(const ads_name name, const resbuf *apps);
// The first entity when name is null; RTERROR at the end. After an entity
// of a block's list: the next one of that list, RTERROR after its last.
int acdbEntNext(const ads_name name, ads_name result);
int acdbEntLast(ads_name result);
// Symbol tables (BLOCK, LAYER, LTYPE, STYLE ...): the list of the record
// named (a block's first entity under -2), null when there is none; the
// record's name (acdbEntGet reads it as that list). The third argument of
// acdbTblSearch (step on for a table walk) is not used.
resbuf *acdbTblSearch(const char *table, const char *symbol, int setNext);
int acdbTblObjName(const char *table, const char *symbol, ads_name result);
// The entity or record whose handle (hexadecimal, as lists give it) is
// handle; RTERROR when the drawing holds no such live object
// (facadehandles.cpp).
int acdbHandEnt(const char *handle, ads_name result);
// Redisplays the entity: the headless host only checks that it is there.
int acdbEntUpd(const ads_name name);

} // extern "C"
