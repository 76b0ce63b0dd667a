// The file statements of the program's procedures, one function per engine
// operation, each a call of the engine's entry point with its code. They take
// the file declarations (data/: `zorb`, `ASSOC`, ...) and their keys
// (`ZOR_KEY_LAST_NAME`); every statement leaves its error code in the
// engine's error state (zdb/engine_error.h), read at once by the caller.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "zdb/declaration.h"

namespace statements {

using File = zdb::FileDeclaration;
using Key = zdb::KeyDeclaration;

// Modes: low two bits the access (0 read, 1 write, 2 both), 0x10 deny all,
// 0x20 deny write, 0x30 deny read, 0x40 deny none.
void Open(File& file, std::int32_t mode = 0x22);
void Share(File& file, std::int32_t mode = 0x42);
void Create(File& file);
void Close(File& file);
std::string Name(File& file);

void Add(File& file);
void Append(File& file);
void Put(File& file);
void PutAt(File& file, std::int32_t recordNumber);
void Delete(File& file);

void GetByKey(File& file, const Key& key);
void GetByRecord(File& file, std::int32_t recordNumber);
void GetByKeyRecord(File& file, const Key& key, std::int32_t recordNumber);
void Reget(File& file, std::string_view positionString);
void RegetByKey(File& file, const Key& key, std::string_view keyPositionString);
void Hold(File& file);
void HoldFor(File& file, std::int32_t seconds);
void Watch(File& file);
void SkipMemos(File& file);
void Release(File& file);

void SetFile(File& file);
void SetFileAt(File& file, std::int32_t recordNumber);
void SetFileByKey(File& file, const Key& key);
void SetKey(File& file, const Key& key);
void SetKeyAt(File& file, const Key& key);
void SetKeyAtRecord(File& file, const Key& key, std::int32_t recordNumber);
void SetKeyAtValueRecord(File& file, const Key& key, std::int32_t recordNumber);
void ResetFile(File& file, std::string_view positionString);
void ResetKey(File& file, const Key& key, std::string_view keyPositionString);
void Next(File& file);
void Previous(File& file);
void Skip(File& file, std::int32_t count);
bool AtStart(File& file);
bool AtEnd(File& file);

std::int32_t Records(File& file);
std::int32_t KeyRecords(File& file, const Key& key);
std::int32_t Bytes(File& file);
std::int32_t Position(File& file);
std::int32_t KeyPosition(File& file, const Key& key);
std::string PositionString(File& file);
std::string KeyPositionString(File& file, const Key& key);
bool HasDuplicate(File& file);
bool KeyHasDuplicate(File& file, const Key& key);
std::int32_t KeyNumber(File& file, const Key& key);

void BuildAll(File& file);
void BuildKey(File& file, const Key& key);
void BuildDynamic(File& file, const Key& key, std::string_view components);
void Empty(File& file);
void Pack(File& file);
void CopyTo(File& file, std::string_view target);
void RenameTo(File& file, std::string_view target);
void Remove(File& file);

void Lock(File& file);
void LockFor(File& file, std::int32_t seconds);
void Unlock(File& file);
void Logout(std::int32_t seconds, File& file);
// Commit and Rollback act on the transaction the Logout statements began.
void Commit();
void Rollback();
void Stream(File& file);
void Flush(File& file);
std::string Send(File& file, std::string_view text);

}  // namespace statements
