#pragma once
#include <string>

// What a share on the social network links to and says.
struct ShareContent {
    std::string contentUrl;
    std::string contentTitle;
    std::string contentDescription;
    std::string pictureUrl;
};
