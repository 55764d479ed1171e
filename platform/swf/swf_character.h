// What can be defined in a movie (shapes, bitmaps, clips): an immutable record that writes its
// own definition tag. Handles share these records with the movies and clips they were added to,
// so a movie never refers to anything the caller has destroyed since.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

class SwfCharacter;

// The character ids of one movie; an id is 0 for a character not defined there.
class SwfIdResolver {
public:
    virtual ~SwfIdResolver() = default;
    virtual uint16_t IdOf(const SwfCharacter* character) const = 0;
};

class SwfCharacter {
public:
    SwfCharacter();
    virtual ~SwfCharacter() = default;
    SwfCharacter(const SwfCharacter&) = delete;
    SwfCharacter& operator=(const SwfCharacter&) = delete;

    // Unique in the process for its whole run, so a movie never mistakes a new character for a
    // freed one that lay at the same address.
    uint64_t Serial() const { return fSerial; }

    // The characters whose definitions must come first.
    virtual void Dependencies(std::vector<std::shared_ptr<SwfCharacter>>& out) const = 0;
    // Appends the definition tag under id; false when it cannot be written.
    virtual bool WriteDefinition(uint16_t id, const SwfIdResolver& ids, std::vector<uint8_t>& tags) const = 0;

private:
    uint64_t fSerial;
};
