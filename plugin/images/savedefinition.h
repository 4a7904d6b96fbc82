// The image definition that a save-as writes: chosen by the user, and its
// organisation, which picks the list of formats offered.
#pragma once

#include <string>

// Clears the save definition, lets the user choose an image, makes its
// definition the save definition; 1 with *name its dictionary name (when
// embedded) or its file, 0 when nothing was chosen or it cannot be read.
int ChooseSaveDefinition(int useDialog, std::string *name);
// Both 0, then bitonal 1 for a bitonal image and palette 1 for a palette
// image; 0 when there is no save definition or its image cannot be read.
int GetSaveDefOrganization(int *bitonal, int *palette);
