#pragma once

namespace kl {

// What refers to a place, each counted through its index.
struct PlaceReferences {
    int customValues = 0; // event values of place fields
    int documents = 0;
    int events = 0;
    int persons = 0; // born or died there
    int facts = 0;
    int families = 0; // married or divorced there
    int churches = 0;
    int cemeteries = 0;
    int documentLinks = 0; // PLACE_DOC
    int total() const
    {
        return customValues + documents + events + persons + facts + families + churches + cemeteries + documentLinks;
    }
};
PlaceReferences countPlaceReferences(int placeId);

// Clears every reference to the place (asking once when there are any) and
// deletes its historical names, citations and history in one transaction;
// true when committed. The caller deletes the PLACE row itself, inside its own
// outer transaction so that both go together. A failure is reported and
// rolled back; No changes nothing.
bool DeletePlace(int placeId);

// DeletePlace and the PLACE row itself in one outer transaction, for the
// places page: either both happen or neither. The caller has refused the root
// place and places with subordinate places before.
bool DeletePlaceAndRow(int placeId);

} // namespace kl
