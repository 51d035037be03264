-- wrk: single-unit uploads, each a different change (a new change time), like a client
-- that renames one edit again and again. BODY_TEMPLATE holds one unit with CHANGE_TIME.
local template = os.getenv("BODY_TEMPLATE")
local counter = 0
local threads = {}

function setup(thread)
  thread:set("id", #threads + 1)
  table.insert(threads, thread)
end

function request()
  counter = counter + 1
  local body = string.gsub(template, "CHANGE_TIME", tostring(1800000000 + id * 100000000 + counter))
  return wrk.format("POST", nil, nil, body)
end
